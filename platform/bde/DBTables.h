// The desktop database engine's components: sessions with their aliases, databases and
// tables on dBASE files. Built in Session.cpp, Database.cpp and Table.cpp.
//
// Aliases name directories. They come from the alias file: the file named by the
// environment variable DB_ALIASES, else $XDG_CONFIG_HOME/record-inspector/aliases.conf
// (~/.config/... without XDG_CONFIG_HOME). Each line reads NAME=directory; '#' and ';'
// start comments; a relative directory counts from the file's own directory. "DBDEMOS"
// names the sample database the build generates, unless the file says otherwise.
#pragma once
#include <memory>
#include <vector>

#include "db/DB.h"

namespace dbf {
class Table;
}

// A fault of the engine: a missing or damaged file, an unknown alias.
class EDBEngineError : public EDatabaseError {
public:
  using EDatabaseError::EDatabaseError;
};

class TDatabase;
class TTable;

class TSession : public TComponent {
  DECLARE_CLASS(TSession, TComponent)
public:
  explicit TSession(TComponent* AOwner);
  ~TSession() override;

  const String& SessionName() const { return FSessionName; }
  void SetSessionName(const String& Value) { FSessionName = Value; }

  // Alias names, sorted; then the names of this session's databases that are no alias.
  void GetAliasNames(TStrings* List);
  void GetDatabaseNames(TStrings* List);
  bool IsAlias(std::string_view Name);
  // The directory an alias names; EDBEngineError "Unknown alias 'X'".
  String AliasDirectory(std::string_view Name);
  // Replaces List's entries by the tables of a database (a database of this session by
  // its DatabaseName, an alias, or a directory) whose names match Pattern (wildcards * and
  // ?, without regard to case; an empty pattern takes all), with ".dbf" when Extensions.
  // dBASE directories hold no system tables, so SystemTables adds nothing.
  void GetTableNames(const String& DatabaseName, const String& Pattern, bool Extensions, bool SystemTables,
                     TStrings* List);
  TDatabase* FindDatabase(std::string_view DatabaseName) const;
  // The directory behind a database name, connecting the database when it is one.
  String DatabaseDirectory(const String& DatabaseName);

private:
  friend class TDatabase;
  String FSessionName;
  std::vector<TDatabase*> FDatabases;
};

// The session named "Default", made on first use.
TSession* Session();
// The session of that name ("Default" or empty: the default one); nullptr when unknown.
TSession* FindSession(std::string_view SessionName);

class TDatabase : public TComponent {
  DECLARE_CLASS(TDatabase, TComponent)
public:
  explicit TDatabase(TComponent* AOwner);
  ~TDatabase() override;

  const String& AliasName() const { return FAliasName; }
  void SetAliasName(const String& Value);
  const String& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& Value);
  const String& SessionName() const { return FSessionName; }
  void SetSessionName(const String& Value);
  TSession* Session() const;
  // Opening resolves the alias to its directory, which must exist; opening an open
  // database does nothing. Closing closes the tables opened through it.
  bool Connected() const { return FConnected; }
  void SetConnected(bool Value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  const String& Directory() const { return FDirectory; }

  void Loaded() override;

private:
  friend class TTable;
  friend class TSession;
  void CheckInactive(const char* What);
  String FAliasName;
  String FDatabaseName;
  String FSessionName = "Default";
  String FDirectory;
  bool FConnected = false;
  bool FStreamedConnected = false;
  TSession* FSession = nullptr;  // the session it is registered with
  std::vector<TTable*> FTables;
};

class TTable : public TDataSet {
  DECLARE_CLASS(TTable, TDataSet)
public:
  explicit TTable(TComponent* AOwner);
  ~TTable() override;

  const String& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const String& Value);
  const String& TableName() const { return FTableName; }
  void SetTableName(const String& Value);
  const String& SessionName() const { return FSessionName; }
  void SetSessionName(const String& Value);
  bool CanModify() const override;
  // The table's file, once it is open.
  const String& FileName() const { return FFileName; }

protected:
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRecordCount() const override;
  void InternalSetToRecord(int RecNo) override;
  TFieldData InternalGetFieldData(const TField* Field) const override;
  int InternalPost(const std::vector<TFieldData>& Values, const std::vector<bool>& Changed,
                   bool Inserting) override;
  void InternalDelete() override;
  void InternalRefresh() override;

private:
  void CheckInactive(const char* What);
  void ScanRecords();
  String FDatabaseName;
  String FTableName;
  String FSessionName = "Default";
  String FFileName;
  std::unique_ptr<dbf::Table> FFile;
  bool FWritable = false;
  std::vector<std::uint32_t> FRecords;  // record numbers in the file of the records not deleted
  std::uint32_t FCurrent = 0;
  TDatabase* FDatabase = nullptr;
};
