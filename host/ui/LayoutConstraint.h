#pragma once
// One rule of constraint-based layout: first.attribute relation
// second.attribute * multiplier + constant. Views keep them; nothing here
// solves them.

namespace vl {

class View;

enum class LayoutAttribute { NotAnAttribute, Left, Right, Top, Bottom, Width, Height, CenterX, CenterY };
enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

struct LayoutConstraint {
  const View* firstItem = nullptr;
  LayoutAttribute firstAttribute = LayoutAttribute::NotAnAttribute;
  LayoutRelation relation = LayoutRelation::Equal;
  const View* secondItem = nullptr;
  LayoutAttribute secondAttribute = LayoutAttribute::NotAnAttribute;
  double multiplier = 1;
  double constant = 0;
};

}  // namespace vl
