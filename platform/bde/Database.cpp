// TDatabase: a named directory of tables, connected through its session's alias.
#include <filesystem>

#include "bde/DBTables.h"

// Opens and closes a named database by having a session resolve its alias into a directory, and
// keeps the lists that tie sessions, databases and tables together. A database joins its session's
// list when it gets a new name or session and leaves it on a session change or destruction. Alias,
// name and session can change only while it is closed. A Connected value that arrives while the
// component loads waits until Loaded, since other properties may not be set yet.
DEFINE_CLASS(TDatabase) {
  Def.Property("AliasName", &TDatabase::FAliasName, &TDatabase::SetAliasName);
  Def.Property("Connected", &TDatabase::Connected, &TDatabase::SetConnected).Default(false);
  Def.Property("DatabaseName", &TDatabase::FDatabaseName, &TDatabase::SetDatabaseName);
  Def.Property("SessionName", &TDatabase::FSessionName, &TDatabase::SetSessionName);
}

TDatabase::TDatabase(TComponent* AOwner) : TComponent(AOwner) {}

TDatabase::~TDatabase() {
  try {
    SetConnected(false);
  } catch (...) {
    // A destructor must not throw; the database goes away whether or not it disconnects.
  }
  if (FSession) std::erase(FSession->FDatabases, this);
}

TSession* TDatabase::Session() const {
  TSession* s = FindSession(FSessionName);
  if (!s) throw EDBEngineError("Session '" + FSessionName + "' not found");
  return s;
}

void TDatabase::CheckInactive(const char* What) {
  if (FConnected) DatabaseError(String("Cannot change ") + What + " of an open database", this);
}

void TDatabase::SetAliasName(const String& Value) {
  CheckInactive("the alias");
  FAliasName = Value;
}

void TDatabase::SetDatabaseName(const String& Value) {
  // Setting the same name again passes even while the database is open.
  if (Value == FDatabaseName) return;
  CheckInactive("the name");
  FDatabaseName = Value;
  if (!FSession) {
    // An unknown session is no error here: the database stays unregistered, and Session() throws
    // when opening asks for it.
    TSession* s = FindSession(FSessionName);
    if (s) {
      FSession = s;
      s->FDatabases.push_back(this);
    }
  }
}

void TDatabase::SetSessionName(const String& Value) {
  if (Value == FSessionName) return;
  CheckInactive("the session");
  if (FSession) std::erase(FSession->FDatabases, this);
  FSession = nullptr;
  FSessionName = Value;
  if (TSession* s = FindSession(FSessionName)) {
    FSession = s;
    s->FDatabases.push_back(this);
  }
}

void TDatabase::SetConnected(bool Value) {
  if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
    FStreamedConnected = Value;
    return;
  }
  if (Value == FConnected) return;
  if (Value) {
    if (FAliasName.empty()) DatabaseError("No alias given for the database", this);
    String dir = Session()->AliasDirectory(FAliasName);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
      throw EDBEngineError(dir + ": the directory of alias '" + FAliasName + "' does not exist");
    // The state is set only after every check has passed, so a failed open leaves the database
    // closed and without a directory.
    FDirectory = dir;
    FConnected = true;
  } else {
    // The tables go first; each leaves the list as it closes.
    while (!FTables.empty()) FTables.back()->Close();
    FConnected = false;
    FDirectory.clear();
  }
}

void TDatabase::Loaded() {
  TComponent::Loaded();
  if (FStreamedConnected) {
    FStreamedConnected = false;
    SetConnected(true);
  }
}
