#pragma once
// Turns the touches on a view into a gesture and tells its targets as the
// gesture's state changes. One finger at a time. Touches are kept in the
// coordinates of the root view they landed in and converted on request.
// A recogniser belongs to the view it is added to.

#include <cstddef>
#include <functional>
#include <vector>

#include "host/ui/Geometry.h"

namespace vl {

class View;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer {
 public:
  using Action = std::function<void(GestureRecognizer& recognizer)>;

  GestureRecognizer() = default;
  virtual ~GestureRecognizer() = default;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  // Targets are not owned; the usual target is the recogniser's own view.
  void addTarget(const void* target, Action action);
  void removeTarget(const void* target);

  GestureRecognizerState state() const { return state_; }
  View* view() const { return view_; }

  // The touches the gesture is following now.
  std::size_t numberOfTouches() const { return touches_.size(); }
  // Touch `index` in `view`'s coordinates (the root's when `view` is none).
  Point locationOfTouch(std::size_t index, const View* view) const;
  // The last place the gesture saw a touch, in `view`'s coordinates.
  Point locationInView(const View* view) const;

  // Delivery, by the event generator: `root` is the root view of the touched
  // tree and points are in its coordinates. A new touch starts over from Possible.
  void touchBegan(View* root, Point p);
  void touchMoved(Point p);
  void touchEnded();
  // The touch was taken away (the system or the browser took it): a gesture
  // under way is cancelled, one not yet recognised fails; neither ends.
  void touchCancelled();

 protected:
  virtual void began(Point p) = 0;
  virtual void moved(Point p) = 0;
  virtual void ended() = 0;

  // Enters `s`, telling the targets unless the gesture failed or was not recognised.
  void setState(GestureRecognizerState s);
  Point startPoint() const { return start_; }
  void dropTouches() { touches_.clear(); }

 private:
  friend class View;
  Point convert(Point rootPoint, const View* view) const;

  struct Target {
    const void* target;
    Action action;
  };
  std::vector<Target> targets_;
  View* view_ = nullptr;
  View* root_ = nullptr;
  std::vector<Point> touches_;
  Point start_, last_;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
};

}  // namespace vl
