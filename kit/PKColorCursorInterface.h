#pragma once
// What the picker needs of the map cursor, apart from its implementation, so that
// code which only talks to the part does not pull in the part itself.

namespace vl {

class PKColorCursorInterface {
 public:
  virtual ~PKColorCursorInterface() = default;
  // Optional: a cursor that has no editing look may leave this as it is.
  virtual void setEditing(bool editing) { (void)editing; }
};

}  // namespace vl
