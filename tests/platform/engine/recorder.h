/*
 * Gives the engine tests a way to check callbacks by comparing text: a Recorder's overrides go
 * through Note, which appends "label:what" to a Journal that several recorders can share, so its
 * lines hold their calls in one common order.
 */
#pragma once
// A component that writes every lifecycle moment it hears into a shared list.

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace engine_test {

struct Journal {
  std::vector<std::string> lines;
  bool Has(const std::string& s) const {
    for (auto& l : lines)
      if (l == s) return true;
    return false;
  }
  // Gives the first match, or -1 if there is none; -1 also sorts before any real position when two
  // results are compared.
  int IndexOf(const std::string& s) const {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == s) return static_cast<int>(i);
    return -1;
  }
};

class Recorder : public engine::Component {
 public:
  // Not owned, so the Journal must outlive the component, OnDestroy included. While it is null,
  // Note drops the call.
  Journal* journal = nullptr;
  std::string label = "r";
  void Note(const std::string& what) {
    if (journal) journal->lines.push_back(label + ":" + what);
  }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstFrame() override { Note("first"); }
  void OnFrame() override { Note("frame"); }
  void OnPhysicsStep() override { Note("step"); }
  void OnLateFrame() override { Note("late"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void OnTriggerEnter(engine::Obj other) override { Note("enter " + other.Name()); }
  void OnTriggerLeave(engine::Obj other) override { Note("leave " + other.Name()); }
};

}  // namespace engine_test
