/*
 * Open transactions are flags on a per-thread stack, so they must end in reverse order of
 * beginning.
 */
#include "host/ui/Transaction.h"

#include <vector>

namespace vl {

namespace {
thread_local std::vector<bool> openTransactions;
}

Transaction::Transaction(bool disableActions) { openTransactions.push_back(disableActions); }

Transaction::~Transaction() { openTransactions.pop_back(); }

bool Transaction::actionsDisabled() {
  // An inner transaction cannot re-enable what an outer one disabled.
  for (bool disabled : openTransactions)
    if (disabled) return true;
  return false;
}

int Transaction::depth() { return static_cast<int>(openTransactions.size()); }

}  // namespace vl
