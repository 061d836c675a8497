// The pack's lock for its connection lists. Re-entrant: the transport's handlers run
// nested inside the message pump and may take it again on the same thread.
#pragma once
#include <mutex>

class TffLock {
public:
  void Lock() { FMutex.lock(); }
  void Unlock() { FMutex.unlock(); }

private:
  std::recursive_mutex FMutex;
};

// Holds a TffLock for one scope, also when the scope is left by an exception.
class TffLockScope {
public:
  explicit TffLockScope(TffLock& ALock) : FLock(ALock) { FLock.Lock(); }
  ~TffLockScope() { FLock.Unlock(); }
  TffLockScope(const TffLockScope&) = delete;
  TffLockScope& operator=(const TffLockScope&) = delete;

private:
  TffLock& FLock;
};
