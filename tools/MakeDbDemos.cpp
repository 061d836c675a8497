// Writes the sample database DBDEMOS: "animals.dbf" with a picture of every animal, drawn
// here, and three tables that between them hold every kind of field the engine knows;
// "sightings.dbf" alone carries each kind of row the demonstration program shows: a
// graphic, a binary field, a memo, a logical field, a string field named BMP and number
// fields with and without values.
//   makedbdemos <directory>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bde/DbfTable.h"

namespace {

// ---- a tiny raster and its BMP form ----------------------------------------------------

struct Rgb {
  // Channels in red, green, blue order; Bmp() reorders them on writing.
  uint8_t R, G, B;
};

// A drawing surface with its origin at the top left and y growing downwards. Shapes are filled
// without blending, so a later one covers what lies under it, and the picture functions depend on
// that order.
class Raster {
public:
  Raster(int w, int h, Rgb background) : FW(w), FH(h), FPixels(size_t(w) * h, background) {}

  // Drops points outside the raster. The shape methods all paint through here, so they may run
  // over an edge without checking their own coordinates.
  void Put(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < FW && y < FH) FPixels[size_t(y) * FW + x] = c;
  }
  // x1 and y1 are exclusive: Rect(47, 14, 49, 50, c) fills columns 47 and 48, rows 14 to 49. An
  // empty or reversed range paints nothing.
  void Rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Put(x, y, c);
  }
  // Scans the bounding box and paints the pixels whose centre lies within the ellipse. Both radii
  // must be above zero, as the offsets are divided by them.
  void Ellipse(double cx, double cy, double rx, double ry, Rgb c) {
    for (int y = int(cy - ry); y <= int(cy + ry) + 1; ++y)
      for (int x = int(cx - rx); x <= int(cx + rx) + 1; ++x) {
        // The 0.5 moves the test to the pixel's centre. With centre 92, 31 and radii 1.5, columns
        // 91 and 92 and rows 30 and 31 are half a pixel off, giving 0.11 + 0.11, so the eyes drawn
        // at that size come out as 2 x 2 dots.
        double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) Put(x, y, c);
      }
  }
  void Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgb c) {
    // Cross product of the edge with the vector to the point: its sign tells on which side of the
    // edge the point lies, and zero means on the line.
    auto edge = [](double x0, double y0, double x1, double y1, double x, double y) {
      return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    int minX = int(std::floor(std::min({ax, bx, cx}))), maxX = int(std::ceil(std::max({ax, bx, cx})));
    int minY = int(std::floor(std::min({ay, by, cy}))), maxY = int(std::ceil(std::max({ay, by, cy})));
    for (int y = minY; y <= maxY; ++y)
      for (int x = minX; x <= maxX; ++x) {
        double px = x + 0.5, py = y + 0.5;
        double e0 = edge(ax, ay, bx, by, px, py), e1 = edge(bx, by, cx, cy, px, py),
               e2 = edge(cx, cy, ax, ay, px, py);
        // A point is inside when it is on the same side of all three edges. Accepting both signs
        // lets callers give the corners in either direction; zero counts as inside, so triangles
        // that share an edge leave no gap.
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) Put(x, y, c);
      }
  }

  // A 24-bit, bottom-up BMP file.
  std::string Bmp() const {
    // Each row of a BMP is padded to a multiple of four bytes: a width of 5 needs 15 bytes and
    // takes 16, while a width of 96 needs 288 and gets no padding.
    int stride = (FW * 3 + 3) & ~3;
    uint32_t imageSize = uint32_t(stride) * FH;
    // Room for the 14-byte file header and the 40-byte info header. Fields that are not set below
    // stay zero, among them the compression field, where zero means uncompressed.
    std::string out(54, '\0');
    // Stores the low byte first whatever the host's byte order, as the format demands; put32
    // builds on it, low half first.
    auto put16 = [&](size_t at, uint32_t v) {
      out[at] = char(v);
      out[at + 1] = char(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
      put16(at, v & 0xFFFF);
      put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    // Size of the whole file: a 96 x 64 picture has 288 * 64 = 18432 bytes of pixels, so 18486
    // with the headers.
    put32(2, 54 + imageSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(FW));
    // A positive height declares the rows bottom-up, so it has to agree with the loop below, which
    // starts at the last row.
    put32(22, uint32_t(FH));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    for (int y = FH - 1; y >= 0; --y) {
      // Starting from zeros leaves the padding at the end of the row filled.
      std::string row(size_t(stride), '\0');
      for (int x = 0; x < FW; ++x) {
        const Rgb& c = FPixels[size_t(y) * FW + x];
        // The file keeps each pixel as blue, green, red.
        row[size_t(x) * 3] = char(c.B);
        row[size_t(x) * 3 + 1] = char(c.G);
        row[size_t(x) * 3 + 2] = char(c.R);
      }
      out += row;
    }
    return out;
  }

private:
  int FW, FH;
  // Row by row from the top, FW pixels to a row; the size is fixed at construction, which the
  // index in Put relies on.
  std::vector<Rgb> FPixels;
};

const Rgb kSky{200, 228, 255}, kGrass{96, 168, 72}, kWater{64, 128, 208}, kBlack{20, 20, 20},
    kWhite{250, 250, 250};

// Common 96 x 64 backdrop: sky down to row 45, then 18 rows of ground. The figures' coordinates
// are absolute and count on this size.
Raster Scene(Rgb ground) {
  Raster r(96, 64, kSky);
  r.Rect(0, 46, 96, 64, ground);
  return r;
}

std::string Fox() {
  Raster r = Scene(kGrass);
  Rgb fur{214, 98, 30};
  r.Ellipse(44, 38, 22, 10, fur);           // body
  r.Ellipse(72, 28, 10, 8, fur);            // head
  r.Triangle(66, 22, 70, 10, 74, 21, fur);  // ears
  r.Triangle(74, 21, 78, 10, 80, 23, fur);
  r.Triangle(80, 28, 92, 31, 80, 33, fur);  // snout
  r.Ellipse(92, 31, 1.5, 1.5, kBlack);
  r.Ellipse(75, 26, 1.5, 1.5, kBlack);  // eye
  r.Ellipse(16, 34, 12, 5, fur);        // tail
  r.Ellipse(7, 33, 4, 4, kWhite);
  // The legs come last and so overlap the lower part of the body.
  for (int x : {30, 38, 52, 60}) r.Rect(x, 44, x + 3, 54, {120, 50, 20});
  return r.Bmp();
}

std::string Owl() {
  Raster r = Scene({110, 80, 50});
  Rgb feathers{190, 150, 100};
  r.Ellipse(48, 34, 18, 22, feathers);
  r.Ellipse(48, 22, 14, 12, kWhite);  // face disc
  r.Ellipse(42, 21, 4, 4, kBlack);
  r.Ellipse(54, 21, 4, 4, kBlack);
  r.Triangle(46, 25, 50, 25, 48, 31, {230, 180, 60});  // beak
  r.Rect(40, 55, 44, 58, {230, 180, 60});
  r.Rect(52, 55, 56, 58, {230, 180, 60});
  return r.Bmp();
}

std::string Hedgehog() {
  Raster r = Scene(kGrass);
  Rgb spines{90, 70, 50};
  // Nine spines standing side by side, each 6 wide, with tips alternating between rows 14 and 18:
  // the first spans 22 to 28, the last 70 to 76. The body is painted afterwards over their feet.
  for (int i = 0; i < 9; ++i) r.Triangle(22 + i * 6, 36, 25 + i * 6, 14 + (i % 2) * 4, 28 + i * 6, 36, spines);
  r.Ellipse(48, 40, 28, 10, spines);
  r.Ellipse(76, 42, 10, 7, {222, 190, 150});  // face
  r.Ellipse(86, 43, 2, 2, kBlack);            // nose
  r.Ellipse(78, 39, 1.5, 1.5, kBlack);
  return r.Bmp();
}

std::string Goldfish() {
  // Built directly rather than through Scene, because water fills the whole picture and there is
  // no horizon.
  Raster r(96, 64, kWater);
  Rgb gold{250, 150, 20};
  r.Ellipse(50, 32, 24, 13, gold);
  r.Triangle(26, 32, 8, 18, 8, 46, gold);    // tail
  r.Triangle(44, 20, 56, 10, 60, 22, gold);  // fin
  r.Ellipse(64, 29, 3, 3, kWhite);
  r.Ellipse(65, 29, 1.5, 1.5, kBlack);
  // They rise to the right: centres at 80, 20, then 84, 13, then 88, 6.
  for (int i = 0; i < 3; ++i) r.Ellipse(80 + i * 4, 20 - i * 7, 2, 2, kWhite);  // bubbles
  return r.Bmp();
}

std::string Tortoise() {
  Raster r = Scene({200, 180, 120});
  r.Ellipse(46, 38, 24, 14, {100, 120, 50});  // shell
  r.Rect(22, 38, 70, 46, {200, 180, 120});    // flat underside
  r.Rect(24, 38, 68, 41, {70, 90, 40});
  r.Ellipse(76, 38, 7, 5, {150, 160, 90});  // head
  r.Ellipse(78, 36, 1.2, 1.2, kBlack);
  for (int x : {28, 60}) r.Rect(x, 40, x + 6, 49, {150, 160, 90});
  return r.Bmp();
}

std::string Ladybird() {
  Raster r = Scene(kGrass);
  r.Ellipse(48, 32, 22, 18, {210, 20, 20});
  r.Rect(47, 14, 49, 50, kBlack);    // wing line
  r.Ellipse(48, 14, 10, 6, kBlack);  // head
  // The spots are three pairs mirrored about column 48, the middle of the body.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{38, 26}, {58, 26}, {36, 38}, {60, 38}, {44, 44}, {52, 44}})
    r.Ellipse(x, y, 3.5, 3.5, kBlack);
  return r.Bmp();
}

std::string Frog() {
  Raster r = Scene(kWater);
  Rgb skin{80, 180, 60};
  r.Ellipse(48, 38, 26, 13, skin);
  r.Ellipse(36, 24, 7, 7, skin);
  r.Ellipse(60, 24, 7, 7, skin);
  r.Ellipse(36, 23, 3, 3, kBlack);
  r.Ellipse(60, 23, 3, 3, kBlack);
  r.Rect(34, 42, 62, 44, {40, 100, 30});  // mouth
  return r.Bmp();
}

std::string Penguin() {
  Raster r = Scene(kWhite);
  r.Ellipse(48, 34, 16, 24, kBlack);
  // Narrower than the black body by 6 on each side, which leaves the dark flanks showing.
  r.Ellipse(48, 38, 10, 17, kWhite);  // belly
  r.Ellipse(43, 18, 2, 2, kWhite);
  r.Ellipse(53, 18, 2, 2, kWhite);
  r.Triangle(45, 22, 51, 22, 48, 28, {240, 160, 30});  // beak
  r.Rect(40, 57, 46, 60, {240, 160, 30});
  r.Rect(50, 57, 56, 60, {240, 160, 30});
  return r.Bmp();
}

// The station pictures differ in the roof colour alone.
std::string Station(Rgb roof) {
  Raster r = Scene(kGrass);
  r.Rect(24, 26, 60, 50, {230, 220, 200});
  r.Triangle(20, 27, 42, 8, 64, 27, roof);
  r.Rect(38, 36, 46, 50, {120, 80, 40});  // door
  r.Rect(74, 14, 76, 50, {90, 90, 90});   // mast
  r.Triangle(70, 14, 80, 14, 75, 8, {200, 40, 40});
  r.Ellipse(75, 16, 4, 2, {60, 60, 60});  // anemometer
  return r.Bmp();
}

// A sketch of footprints in pencil on paper: Pads pads in a fan above a heel, Prints times
// along a trail.
std::string Footprints(int Pads, int Prints) {
  Raster r(64, 40, {245, 240, 225});
  const Rgb pencil{70, 70, 80};
  for (int p = 0; p < Prints; ++p) {
    // Spreads the prints evenly from x = 10 to 54: three prints stand at 10, 32 and 54. The max
    // keeps a single print from dividing by zero. Even prints take the lower line and odd ones the
    // upper, like left and right feet.
    const double x = 10 + p * 44.0 / std::max(1, Prints - 1), y = (p % 2) ? 14 : 27;
    r.Ellipse(x, y + 4, 4, 3.5, pencil);  // heel
    // The pads span 9 pixels around the print's centre, so four of them sit at -4.5, -1.5, 1.5 and
    // 4.5, alternately 2 and 4 above y.
    for (int i = 0; i < Pads; ++i)
      r.Ellipse(x - 4.5 + i * 9.0 / std::max(1, Pads - 1), y - 3 + (i % 2 ? -1 : 1), 1.6, 1.6, pencil);
  }
  return r.Bmp();
}

// ---- the tables ------------------------------------------------------------------------

using dbf::Date;
using dbf::NewField;
using dbf::Value;

// Writes one table from scratch. Values are matched to fields by position, so a row must not hold
// more values than there are fields. The numbers in deleted count rows from 0 in the order given.
void WriteTable(const std::filesystem::path& path, const std::vector<NewField>& fields,
                const std::vector<std::vector<Value>>& rows, const std::vector<uint32_t>& deleted = {}) {
  std::filesystem::remove(path);
  std::filesystem::path memo = path;
  // The memo file next to the table goes too, so none from an earlier run is left beside the new
  // table. Removing a file that does not exist is no error.
  std::filesystem::remove(memo.replace_extension(".dbt"));
  dbf::Table::Create(path, fields);
  auto table = dbf::Table::Open(path, true);
  std::vector<dbf::Table::Record> records;
  for (const auto& row : rows) {
    auto rec = table->NewRecord();
    for (size_t f = 0; f < row.size(); ++f) table->SetValue(rec, f, row[f]);
    records.push_back(std::move(rec));
  }
  table->AppendMany(records);
  // Deleting comes after the append because the records must be in the table before they can be
  // marked.
  for (uint32_t i : deleted) table->Delete(i);
}

// These short helpers fix the kind of each literal in the rows below, so that I(7) is an integer
// and F(3.4) a floating-point number whatever the literal looks like.
Value S(const char* s) { return std::string(s); }
Value I(int64_t v) { return v; }
Value F(double v) { return v; }
Value B(bool v) { return v; }
Value D(int y, int m, int d) { return Date{y, m, d}; }
// Stands for a field without a value, which is different from 0, false or an empty string.
const Value kNone = std::monostate{};

void Animals(const std::filesystem::path& dir) {
  // Each entry gives name, type letter and, where the type needs them, width and decimals.
  std::vector<NewField> fields = {
      {"NAME", 'C', 10}, {"SIZE", 'N', 3}, {"WEIGHT", 'N', 4}, {"AREA", 'C', 20}, {"BMP", 'B'}};
  std::vector<std::vector<Value>> rows = {
      {S("Red Fox"), I(70), I(7), S("Woodland edges"), kNone},
      {S("Barn Owl"), I(35), I(1), S("Farm barns"), kNone},
      {S("Hedgehog"), I(25), I(1), S("Gardens"), kNone},
      {S("Goldfish"), I(15), I(0), S("Garden ponds"), kNone},
      {S("Dodo"), I(100), I(15), S("Mauritius"), kNone},
      {S("Tortoise"), I(30), I(12), S("Dry grassland"), kNone},
      {S("Ladybird"), I(1), I(0), S("Hedgerows"), kNone},
      {S("Frog"), I(8), I(0), S("Ponds and ditches"), kNone},
      {S("Penguin"), I(110), I(30), S("Antarctic coasts"), kNone},
  };
  // The pictures hold NUL bytes, so they go in whole rather than through C strings.
  std::vector<std::string> pictures = {Fox(),      Owl(),      Hedgehog(), Goldfish(), "",
                                       Tortoise(), Ladybird(), Frog(),     Penguin()};
  // Joins pictures to rows by index, so both lists must keep the same length and order; the 4 is
  // the position of BMP in the field list. The empty string in the dodo's place becomes a missing
  // value.
  for (size_t i = 0; i < rows.size(); ++i) rows[i][4] = pictures[i].empty() ? kNone : Value(pictures[i]);
  // The dodo is gone: its record stays in the file, marked deleted.
  WriteTable(dir / "animals.dbf", fields, rows, {4});
}

void Stations(const std::filesystem::path& dir) {
  // The only table here with an 'F' field. Its rows also cover negative numbers and missing
  // values: Quarry Lane has just a name, an altitude, a temperature and its __SYNCID, while Glen
  // Ardour lacks the latter.
  std::vector<NewField> fields = {{"NAME", 'C', 20},    {"OPENED", 'D'},         {"STAFFED", 'L'},
                                  {"ALTITUDE", 'N', 5}, {"MEANTEMP", 'N', 6, 2}, {"RAINFALL", 'F', 8, 1},
                                  {"NOTES", 'M'},       {"PHOTO", 'G'},          {"__SYNCID", 'C', 8}};
  std::vector<std::vector<Value>> rows = {
      {S("Hollow Fell"), D(1962, 4, 1), B(true), I(847), F(5.25), F(2210.5),
       S("Exposed summit site.\r\nThe mast was rebuilt after the storm of 1987."), Value(Station({150, 40, 40})),
       S("HF-0001")},
      {S("Saltmarsh Point"), D(1978, 9, 15), B(false), I(3), F(10.8), F(640.0),
       S("Automatic since 1995; visited monthly."), Value(Station({40, 80, 150})), S("SP-0002")},
      {S("Quarry Lane"), kNone, kNone, I(-12), F(-0.75), kNone, kNone, kNone, S("QL-0003")},
      {S("Glen Ardour"), D(2001, 2, 28), B(true), I(1204), F(3.1), F(3105.2),
       S("Café on site; snow gauge \"B\" replaced in 2019."), Value(Station({60, 130, 60})), kNone},
  };
  WriteTable(dir / "stations.dbf", fields, rows);
}

void Recipes(const std::filesystem::path& dir) {
  std::vector<NewField> fields = {{"TITLE", 'C', 30},  {"SERVES", 'N', 2}, {"VEGAN", 'L'},       {"ADDED", 'D'},
                                  {"COST", 'N', 7, 2}, {"STEPS", 'M'},     {"__AUTHOR", 'C', 16}};
  // Plain rice leaves out every number, date and logical value, and the flatbread has no memo. 29
  // February is a real date here, as 2024 is a leap year.
  std::vector<std::vector<Value>> rows = {
      {S("Lentil soup"), I(4), B(true), D(2023, 1, 12), F(3.4),
       S("1. Soften an onion.\r\n2. Add lentils and stock.\r\n3. Simmer for 25 minutes."), S("kitchen")},
      {S("Crème brûlée"), I(6), B(false), D(2023, 3, 3), F(7.95),
       S("Bake the custard in a water bath, chill, then burn the sugar on top."), S("pastry")},
      {S("Flatbread & dips"), I(2), B(true), D(2024, 2, 29), F(2.5), kNone, kNone},
      {S("Plain rice"), kNone, kNone, kNone, kNone, S("Rinse, boil, rest."), S("kitchen")},
  };
  WriteTable(dir / "recipes.dbf", fields, rows);
}

void Sightings(const std::filesystem::path& dir) {
  // BMP is a character field here and holds a file name, whereas in the animals table the field of
  // that name holds the picture itself.
  std::vector<NewField> fields = {{"ANIMAL", 'C', 16}, {"SEEN", 'D'},      {"PLACE", 'C', 24},
                                  {"COUNT", 'N', 4},   {"CONFIRMED", 'L'}, {"NOTES", 'M'},
                                  {"PHOTO", 'G'},      {"SKETCH", 'B'},    {"BMP", 'C', 12}};
  // The fox row alone fills every field. The hedgehog's CONFIRMED has no value while the frog's is
  // false, so the two cases can be told apart.
  std::vector<std::vector<Value>> rows = {
      {S("Red Fox"), D(2024, 3, 14), S("Beech Wood, north edge"), I(2), B(true),
       S("Two adults crossing the ride at dusk.\r\nOne carried prey towards the old earth."), Value(Fox()),
       Value(Footprints(4, 3)), S("fox.bmp")},
      {S("Barn Owl"), D(2024, 3, 20), S("Old Mill barn"), I(1), B(true),
       S("Quartering the meadow at first light, then back to the barn."), Value(Owl()), kNone, S("owl.bmp")},
      {S("Hedgehog"), D(2024, 4, 2), S("Allotments"), kNone, kNone,
       S("Heard, not seen: snuffling under the compost bins."), kNone, Value(Footprints(5, 4)), kNone},
      {S("Frog"), D(2024, 4, 11), S("Village pond"), I(35), B(false), S("Spawn counted; adults estimated."),
       Value(Frog()), kNone, S("frog.bmp")},
  };
  WriteTable(dir / "sightings.dbf", fields, rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makedbdemos <directory>\n");
    return 2;
  }
  try {
    std::filesystem::path dir = argv[1];
    // Creates missing parent directories as well and accepts a directory that already exists.
    std::filesystem::create_directories(dir);
    Animals(dir);
    Stations(dir);
    Recipes(dir);
    Sightings(dir);
  } catch (const std::exception& e) {
    // Tables finished before the failure stay on disk; the next run replaces them.
    std::fprintf(stderr, "makedbdemos: %s\n", e.what());
    return 1;
  }
  return 0;
}
