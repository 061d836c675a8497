// Reading a form resource whose root owns many sibling components, and freeing it again:
// the cost per sibling of a long form against a short one, measured in the same run, is
// 1.00 when reading and freeing grow linearly with the number of siblings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "vcl/Streaming.h"

namespace {

class TSiblingItem : public TComponent {
  DECLARE_CLASS(TSiblingItem, TComponent)
public:
  explicit TSiblingItem(TComponent* AOwner) : TComponent(AOwner) {}
};
DEFINE_CLASS(TSiblingItem) {}

class TSiblingRoot : public TComponent {
  DECLARE_CLASS(TSiblingRoot, TComponent)
public:
  explicit TSiblingRoot(TComponent* AOwner) : TComponent(AOwner) {}
};
DEFINE_CLASS(TSiblingRoot) {}

String FormText(int Siblings) {
  String text = "object Root: TSiblingRoot\n";
  for (int i = 0; i < Siblings; ++i)
    text += "  object Item" + std::to_string(i) + ": TSiblingItem\n    Tag = 1\n  end\n";
  return text + "end\n";
}

struct TCost {
  double Read = 1e300, Free = 1e300;  // best microseconds per sibling
};

TCost PerSibling(int Siblings) {
  const String text = FormText(Siblings);
  TCost best;
  for (int rep = 0; rep < 3; ++rep) {
    const auto t0 = std::chrono::steady_clock::now();
    TComponent* root = ReadComponentResText(text);
    const auto t1 = std::chrono::steady_clock::now();
    delete root;
    const auto t2 = std::chrono::steady_clock::now();
    best.Read = std::min(best.Read, std::chrono::duration<double, std::micro>(t1 - t0).count() / Siblings);
    best.Free = std::min(best.Free, std::chrono::duration<double, std::micro>(t2 - t1).count() / Siblings);
  }
  return best;
}

}  // namespace

int main() {
  const int few = 2500, many = 40000;
  const TCost s = PerSibling(few), l = PerSibling(many);
  std::printf("form_siblings_bench: read a form resource of N sibling components, then free it\n");
  std::printf("  %5d siblings: read %.3f us/sibling, free %.3f us/sibling\n", few, s.Read, s.Free);
  std::printf("  %5d siblings: read %.3f us/sibling, free %.3f us/sibling\n", many, l.Read, l.Free);
  std::printf("  cost per sibling, %d against %d: read %.2f, free %.2f (1.00 is linear)\n", many, few,
              l.Read / s.Read, l.Free / s.Free);
  return 0;
}
