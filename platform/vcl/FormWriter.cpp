// The form-resource writer: stores what the declared defaults and stored predicates say.
#include "vcl/Streaming.h"

namespace {
// Turns a component and its children into form text by walking their type information.
// WriteComponent emits one object block and calls itself for the children; WriteProperties emits
// the property lines and calls itself for nested objects with a longer FPrefix. Values a class
// defines itself arrive through DefineProperty and the Write methods. They all append to FOut and
// share FIndent, FPrefix and FListDepth, so a step that changes one of these must set it back for
// what follows. An exception abandons the whole text.
constexpr int MaxPathDepth = 32;
constexpr int MaxObjectDepth = 200;  // as the reader accepts

String QuoteString(std::string_view S) {
  // Printable ASCII goes inside quotes; every other byte as #nn, so any string comes back
  // byte for byte.
  if (S.empty()) return "''";
  String out;
  bool quoted = false;
  for (char ch : S) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127) {
      // Quotes open and close only where the kind of byte changes: a, line feed, 5 becomes
      // 'a'#10'5'. Keeping the 5 in quotes stops it from being read as part of the code.
      if (!quoted) {
        out += '\'';
        quoted = true;
      }
      if (c == '\'') out += '\'';
      out += ch;
    } else {
      if (quoted) {
        out += '\'';
        quoted = false;
      }
      out += '#';
      out += IntToStr(c);
    }
  }
  if (quoted) out += '\'';
  return out;
}
}  // namespace

class TWriterImpl : public TWriter {
public:
  explicit TWriterImpl(TComponent* Root) : FRoot(Root) {}

  String Write() {
    WriteComponent(FRoot, 0);
    return FOut;
  }

  // TFiler / TWriter
  void DefineProperty(std::string_view Name, TReaderProc, TWriterProc WriteData, bool HasData) override {
    if (!HasData || !WriteData) return;
    BeginProperty(FPrefix + String(Name));
    WriteData(*this);
    FOut += '\n';
  }
  TComponent* Root() const override { return FRoot; }
  void WriteInteger(Integer Value) override { Value_(IntToStr(Value)); }
  void WriteString(std::string_view Value) override { Value_(QuoteString(Value)); }
  void WriteBoolean(bool Value) override { Value_(Value ? "True" : "False"); }
  void WriteIdent(std::string_view Ident) override { Value_(String(Ident)); }
  void WriteListBegin() override {
    FOut += '(';
    ++FListDepth;
  }
  void WriteListEnd() override {
    FOut += ')';
    if (FListDepth > 0) --FListDepth;
  }

  void WriteBinary(std::span<const std::uint8_t> Data) override {
    static const char hex[] = "0123456789ABCDEF";
    FOut += '{';
    for (std::size_t i = 0; i < Data.size(); ++i) {
      // Breaks the line before bytes 0, 32, 64 and so on: 33 bytes give a line of 64 digits and
      // one of 2, and no data gives an empty pair of braces. The breaks fall between digit pairs,
      // where the reader allows blanks.
      if (i % 32 == 0) {
        FOut += '\n';
        Indent(FIndent + 2 + FListDepth);
      }
      FOut += hex[Data[i] >> 4];
      FOut += hex[Data[i] & 15];
    }
    FOut += '}';
  }

private:
  void Value_(const String& Text) {
    // In a list each value gets its own line, one step deeper for each open list: for a property
    // of the root, 4 spaces against 2 for the property name. Outside a list the value follows the
    // equals sign directly.
    if (FListDepth > 0) {
      FOut += '\n';
      Indent(FIndent + 1 + FListDepth);
    }
    FOut += Text;
  }
  void Indent(int Level) { FOut.append(static_cast<std::size_t>(Level) * 2, ' '); }
  void BeginProperty(const String& Name) {
    Indent(FIndent + 1);
    FOut += Name;
    FOut += " = ";
  }
  void Line(const String& Name, const String& Value) {
    BeginProperty(Name);
    FOut += Value;
    FOut += '\n';
  }

  void WriteComponent(TComponent* C, int Level) {
    if (Level > MaxObjectDepth) throw EWriteError("Components nested too deeply at " + C->Name());
    // The state stays on while the children are written, and it has to go on both ways out because
    // the component lives on after a failure.
    C->IncludeState(csWriting);
    try {
      FIndent = Level;
      Indent(Level);
      FOut += "object ";
      if (!C->Name().empty()) FOut += C->Name() + ": ";
      FOut += C->ClassName() + "\n";
      FPrefix.clear();
      WriteProperties(C, 0);
      C->GetChildren([&](TComponent* Child) { WriteComponent(Child, Level + 1); }, FRoot);
      // Writing the children has moved FIndent to their level.
      FIndent = Level;
      Indent(Level);
      FOut += "end\n";
    } catch (...) {
      C->ExcludeState(csWriting);
      throw;
    }
    C->ExcludeState(csWriting);
  }

  String ReferenceName(TComponent* C) {
    if (C == FRoot) return C->Name();
    if (C->Owner() == FRoot) return C->Name();
    if (C->Owner() && !C->Owner()->Name().empty() && !C->Name().empty())
      return C->Owner()->Name() + "." + C->Name();
    return C->Name();
  }

  void WriteProperties(TObject* Instance, int Depth) {
    // The bound also ends the recursion when nested objects lead back to each other.
    if (Depth > MaxPathDepth) throw EWriteError("Nested properties too deep at " + FPrefix);
    for (const TPropInfo* p : GetPropList(Instance->ClassType())) {
      if (!IsStoredProp(Instance, p)) continue;
      const String name = FPrefix + p->Name;
      switch (p->PropType->Kind) {
        case tkInteger: {
          if (!p->GetOrd || !p->SetOrd) break;
          std::int64_t v = p->GetOrd(Instance);
          // A value equal to the declared default is left out, so reading the text back relies on
          // the constructor setting that same default.
          if (p->HasDefault && v == p->Default) break;
          String ident;
          if (FindIntToIdent(p->PropType, static_cast<Integer>(v), ident))
            Line(name, ident);
          else
            Line(name, IntToStr(v));
          break;
        }
        case tkEnumeration: {
          if (!p->GetOrd || !p->SetOrd) break;
          std::int64_t v = p->GetOrd(Instance);
          if (p->HasDefault && v == p->Default) break;
          String ident = GetEnumName(p->PropType, v);
          if (ident.empty()) throw EWriteError("Value " + IntToStr(v) + " of " + name + " is out of range");
          Line(name, ident);
          break;
        }
        case tkSet: {
          if (!p->GetOrd || !p->SetOrd) break;
          std::int64_t v = p->GetOrd(Instance);
          if (p->HasDefault && v == p->Default) break;
          String s = "[";
          auto bits = static_cast<std::uint64_t>(v);
          for (int i = 0; i < 64; ++i)
            if (bits & (std::uint64_t{1} << i)) {
              String element = GetEnumName(p->PropType->CompType, i);
              if (element.empty()) throw EWriteError("Value of " + name + " holds no element " + IntToStr(i));
              // A length above 1 means an element already follows the bracket. The value 5 lists
              // elements 0 and 2, and 0 gives empty brackets.
              if (s.size() > 1) s += ", ";
              s += element;
            }
          Line(name, s + "]");
          break;
        }
        case tkString: {
          if (!p->GetStr || !p->SetStr) break;
          String v = p->GetStr(Instance);
          if (!v.empty()) Line(name, QuoteString(v));
          break;
        }
        case tkClass: {
          if (!p->GetObj) break;
          TObject* v = p->GetObj(Instance);
          if (!v) break;
          if (p->PropType->ClassType->InheritsFrom(TComponent::StaticClass()) || Is<TComponent>(v)) {
            // A reference: by name, and only what the reader can set again.
            auto* c = static_cast<TComponent*>(v);
            if (!p->SetObj || !Is<TComponent>(v) || c->Name().empty()) break;
            Line(name, ReferenceName(c));
          } else if (Is<TPersistent>(v)) {
            String saved = FPrefix;
            // A nested object gets no block of its own; its lines carry the path instead, as in
            // Font.Name. The old prefix returns afterwards for the remaining properties of this
            // object.
            FPrefix = name + ".";
            WriteProperties(v, Depth + 1);
            FPrefix = saved;
          }
          break;
        }
        case tkMethod: {
          if (!p->GetMethod || !p->SetMethod) break;
          TMethod m = p->GetMethod(Instance);
          // The reader binds handlers to the root, so a method of another object could not be
          // restored and is left out.
          if (!m.Assigned() || m.Data != FRoot) break;
          String method = MethodName(FRoot->ClassType(), m);
          if (!method.empty()) Line(name, method);
          break;
        }
        case tkUnknown: break;
      }
    }
    // Called while FPrefix still names this object, so DefineProperty puts the same path in front
    // of the names declared here.
    if (Is<TPersistent>(Instance)) static_cast<TPersistent*>(Instance)->DefineProperties(this);
  }

  TComponent* FRoot;
  String FOut;
  String FPrefix;
  int FIndent = 0;
  int FListDepth = 0;
};

String WriteComponentResText(TComponent* Instance) {
  if (!Instance) throw EWriteError("No component to write");
  TWriterImpl writer(Instance);
  return writer.Write();
}
