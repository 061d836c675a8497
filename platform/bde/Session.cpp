/*
 * Turns database names into directories and lists the tables found there. A name is resolved
 * through the session's own TDatabase objects, then the alias file, then as a plain directory
 * path. Aliases are not cached: each lookup parses the file again, so a malformed line makes any
 * of them throw. Sessions enter themselves in one program-wide list, which is how they are found
 * by name.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "bde/DBTables.h"

// Sections: the alias file - sessions - table listing.

// ---- the alias file ---------------------------------------------------------------------

namespace {

// The first variable that is set and not empty decides, even if the file it leads to does not
// exist. An empty path means there is no place to look.
std::filesystem::path AliasFile() {
  if (const char* file = std::getenv("DB_ALIASES"); file && *file) return file;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::filesystem::path(config) / "record-inspector" / "aliases.conf";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".config" / "record-inspector" / "aliases.conf";
  return {};
}

// Alias names (upper-cased for lookup) and their directories; read anew on every use, so an
// edited file counts at once.
std::map<String, std::pair<String, String>> ReadAliases() {
  std::map<String, std::pair<String, String>> aliases;
#ifdef RI_DBDEMOS_DIR
  // Entered before the file is read, so a line with the same name replaces it.
  aliases["DBDEMOS"] = {"DBDEMOS", RI_DBDEMOS_DIR};
#endif
  std::filesystem::path file = AliasFile();
  if (file.empty()) return aliases;
  std::ifstream in(file);
  if (!in) {
    // A missing file is normal at the default places, but an error when DB_ALIASES names it
    // explicitly.
    if (std::getenv("DB_ALIASES") && *std::getenv("DB_ALIASES"))
      throw EDBEngineError(file.string() + ": the alias file cannot be read");
    return aliases;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    String text = Trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    // Splits at the first equals sign, so the directory may itself contain one.
    auto eq = text.find('=');
    String name = eq == String::npos ? String() : Trim(text.substr(0, eq));
    String dir = eq == String::npos ? String() : Trim(text.substr(eq + 1));
    if (name.empty() || dir.empty())
      throw EDBEngineError(file.string() + ": line " + IntToStr(number) + " is not NAME=directory");
    std::filesystem::path p(dir);
    // Relative directories count from the alias file, not the working directory: ../data in
    // /etc/db/aliases.conf becomes /etc/data.
    if (p.is_relative()) p = file.parent_path() / p;
    // The key is upper-cased for lookup while the pair keeps the name as written for display. Of
    // two lines with the same name the later wins.
    aliases[UpperCase(name)] = {name, p.lexically_normal().string()};
  }
  return aliases;
}

// Wildcard match without regard to case: * any run, ? one character.
bool Matches(std::string_view pattern, std::string_view name) {
  // On a mismatch the latest * takes one more character and matching resumes behind it. For *b
  // against abb, the * first takes a, b matches too early, then the * takes ab and the last b
  // matches.
  size_t p = 0, n = 0, star = String::npos, mark = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != String::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A static inside the function exists from the first call on, so a session can register at any
// point of start-up. The pointers are not owned.
std::vector<TSession*>& AllSessions() {
  static std::vector<TSession*> sessions;
  return sessions;
}

}  // namespace

// ---- sessions ---------------------------------------------------------------------------

DEFINE_CLASS(TSession) { Def.Property("SessionName", &TSession::FSessionName, &TSession::SetSessionName); }

TSession::TSession(TComponent* AOwner) : TComponent(AOwner) { AllSessions().push_back(this); }

TSession::~TSession() {
  std::erase(AllSessions(), this);
  // The databases are not deleted here; clearing their back pointer keeps them from reaching a
  // destroyed session.
  for (TDatabase* db : FDatabases) db->FSession = nullptr;
}

TSession* Session() {
  // Lives for the whole program, like the framework's default session.
  static TSession* session = [] {
    auto* s = new TSession(nullptr);
    s->SetSessionName("Default");
    return s;
  }();
  return session;
}

TSession* FindSession(std::string_view SessionName) {
  // An empty name means the default session, which this call creates if nothing has asked for it
  // yet.
  if (SessionName.empty() || SameText(SessionName, "Default")) return Session();
  for (TSession* s : AllSessions())
    if (SameText(s->SessionName(), SessionName)) return s;
  return nullptr;
}

void TSession::GetAliasNames(TStrings* List) {
  // Read before the list is touched, so an error in the alias file leaves the caller's list as it
  // was.
  auto aliases = ReadAliases();
  List->BeginUpdate();
  List->Clear();
  for (auto& [key, entry] : aliases) List->Add(entry.first);
  List->EndUpdate();
}

// Starts from the aliases, which replace the list's contents, then adds the session's named
// databases that are not yet in it.
void TSession::GetDatabaseNames(TStrings* List) {
  GetAliasNames(List);
  for (TDatabase* db : FDatabases)
    if (!db->DatabaseName().empty() && List->IndexOf(db->DatabaseName()) < 0) List->Add(db->DatabaseName());
}

bool TSession::IsAlias(std::string_view Name) { return ReadAliases().count(UpperCase(Name)) > 0; }

// Throws for an unknown name, but does not check that the directory exists.
String TSession::AliasDirectory(std::string_view Name) {
  auto aliases = ReadAliases();
  auto it = aliases.find(UpperCase(Name));
  if (it == aliases.end()) throw EDBEngineError("Unknown alias '" + String(Name) + "'");
  return it->second.second;
}

TDatabase* TSession::FindDatabase(std::string_view DatabaseName) const {
  for (TDatabase* db : FDatabases)
    if (SameText(db->DatabaseName(), DatabaseName)) return db;
  return nullptr;
}

// An earlier match hides later ones, so an alias wins over a directory of the same name. An empty
// name that matches neither a database nor an alias gives the current directory.
String TSession::DatabaseDirectory(const String& DatabaseName) {
  if (TDatabase* db = FindDatabase(DatabaseName)) {
    // Connects the database before asking for its directory, so looking up a name can open a
    // connection.
    db->SetConnected(true);
    return db->Directory();
  }
  auto aliases = ReadAliases();
  auto it = aliases.find(UpperCase(DatabaseName));
  if (it != aliases.end()) return it->second.second;
  // A directory given for a database name, as the engine allows.
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as no directory instead of
  // throwing.
  if (!DatabaseName.empty() && std::filesystem::is_directory(DatabaseName, ec)) return DatabaseName;
  if (DatabaseName.empty()) return ".";
  throw EDBEngineError("Unknown database '" + DatabaseName + "'");
}

// ---- table listing ----------------------------------------------------------------------

void TSession::GetTableNames(const String& DatabaseName, const String& Pattern, bool Extensions, bool,
                             TStrings* List) {
  String dir = DatabaseDirectory(DatabaseName);
  std::vector<String> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) throw EDBEngineError(dir + ": the directory cannot be listed (" + ec.message() + ")");
  for (const auto& e : it) {
    std::filesystem::path p = e.path();
    // Accepts the extension in any case and skips a subdirectory that happens to be named like a
    // table.
    if (!SameText(p.extension().string(), ".dbf") || !e.is_regular_file(ec)) continue;
    String file = p.filename().string(), stem = p.stem().string();
    // A pattern with a dot is held against the whole file name, one without against the stem:
    // cust* and cust*.dbf both find customer.dbf.
    bool match = Pattern.empty() || Matches(Pattern, Pattern.find('.') != String::npos ? file : stem);
    if (match) names.push_back(Extensions ? file : stem);
  }
  // Directory iteration has no defined order, so the names are sorted, without regard to case.
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return CompareText(a, b) < 0; });
  List->BeginUpdate();
  List->Clear();
  for (const String& n : names) List->Add(n);
  List->EndUpdate();
}
