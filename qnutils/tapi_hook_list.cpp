#include "qnutils/tapi_hook_list.h"

namespace qnutils {
namespace {

// Made during static initialisation and freed at exit, like the list it
// stands for; nothing else runs at those times that could use it.
TAPIHookList g_apiHookList;

}  // namespace

void TAPIHookList::Add(std::unique_ptr<platform::forms::Persistent> item) { items_.push_back(std::move(item)); }

TAPIHookList& APIHookList() { return g_apiHookList; }

}  // namespace qnutils
