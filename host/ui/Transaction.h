#pragma once
// Groups layer changes made on one thread. A transaction that disables
// actions makes the changes inside it show at once, with no implicit
// animation; that is how values that follow a finger avoid lagging behind it.
// Per thread, because layers may be built off the main thread.

namespace vl {

class Transaction {
 public:
  // Begins a transaction on this thread; the destructor commits it.
  explicit Transaction(bool disableActions = false);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Whether some open transaction on this thread disables actions.
  static bool actionsDisabled();
  // How many transactions are open on this thread.
  static int depth();
};

}  // namespace vl
