// The bytes of a dBASE table (.dbf) and its memo file (.dbt), written down once; the reader
// and the writer use these names, never bare offsets. Integers are little-endian.
//
// Table header, at offset 0:
//   offset size meaning
//        0    1 version: 0x03 no memo, 0x83 dBASE III with memo, 0x8B dBASE IV with memo
//        1    3 date of the last change: years since 1900, month, day
//        4    4 number of records, deleted ones included
//        8    2 header length: this header, the field descriptors and their end mark
//       10    2 record length: the deletion flag and every field
//       12   17 reserved, transaction and encryption flags, index flag (written as zero)
//       29    1 language driver: the code page of the texts
//       30    2 reserved
//       32  32n field descriptors, one per field, ended by 0x0D
//
// Field descriptor, 32 bytes:
//        0   11 name, ASCII, at most 10 characters, NUL-padded
//       11    1 type: C N F L D M B G
//       12    4 reserved
//       16    1 length in bytes (10 for a memo pointer)
//       17    1 decimals
//       18   14 reserved
//
// Records follow the header: one byte ' ' (live) or '*' (deleted), then the fields in order
// as text (numbers right-aligned, dates YYYYMMDD, memo fields the number of their first
// block, right-aligned). The file ends with 0x1A.
//
// Memo file header, block 0:
//        0    4 next free block
//        8    8 the table's name, upper case (dBASE IV)
//       16    1 zero
//       20    2 block size (dBASE IV; dBASE III files always have 512)
//
// Memo block, from the block a record points to:
//   dBASE IV   0    4 FF FF 08 00
//              4    4 length of this header and the data
//              8    n the data, then 1F 1F and zeros to the end of the block
//   dBASE III  the text, ended by 1A 1A
#pragma once
#include <cstddef>
#include <cstdint>

namespace dbf::layout {

constexpr size_t kHeaderSize = 32;
constexpr size_t kVersion = 0;
constexpr size_t kUpdated = 1;  // three bytes
constexpr size_t kCount = 4;
constexpr size_t kHeaderLength = 8;
constexpr size_t kRecordLength = 10;
constexpr size_t kDriver = 29;

constexpr uint8_t kPlainVersion = 0x03;
constexpr uint8_t kDBase3MemoVersion = 0x83;
constexpr uint8_t kDBase4MemoVersion = 0x8B;

constexpr size_t kFieldSize = 32;
constexpr size_t kFieldName = 0;
constexpr size_t kFieldNameSize = 11;  // ten characters and their NUL
constexpr size_t kFieldType = 11;
constexpr size_t kFieldLength = 16;
constexpr size_t kFieldDecimals = 17;
constexpr size_t kMemoPointerLength = 10;

constexpr uint8_t kFieldsEnd = 0x0D;
constexpr uint8_t kFileEnd = 0x1A;
constexpr uint8_t kLive = ' ';
constexpr uint8_t kDeleted = '*';

constexpr size_t kMemoNextFree = 0;
constexpr size_t kMemoStem = 8;
constexpr size_t kMemoStemSize = 8;
constexpr size_t kMemoZero = 16;
constexpr size_t kMemoBlockSize = 20;
constexpr size_t kMemoHeaderRead = 24;  // the bytes of block 0 that carry anything

constexpr uint8_t kBlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr size_t kBlockLength = 4;
constexpr size_t kBlockHeaderSize = 8;
constexpr uint8_t kDBase4MemoEnd = 0x1F;
constexpr uint8_t kDBase3MemoEnd = 0x1A;

}  // namespace dbf::layout
