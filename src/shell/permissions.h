// Permission sets of the shell's services, the window's capability, and the table of granted
// service operations that resolving one against the other gives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace dovrel::shell {

// One entry of the shell's catalogue: either a set that stands for other sets (`includes`) or
// one that allows operations of one service, optionally with address patterns for its scope.
struct PermissionSet {
  std::string id;       // e.g. "core:window:default", "opener:default"
  std::string service;  // service whose operations `operations` names
  std::vector<std::string> operations;
  std::vector<std::string> includes;  // ids of further sets this one stands for
  std::vector<std::string> scope;     // allowed address patterns, e.g. "https://*"
};

// The catalogue of every permission set the shell and its built-in services know.
const std::vector<PermissionSet>& permission_catalogue();

// What one window's pages may call.
struct Capability {
  std::string id;
  std::vector<std::string> windows;      // window labels
  bool local = true;                     // only the application's own pages
  std::vector<std::string> permissions;  // set ids of the catalogue
};

// Where a call comes from.
struct CallOrigin {
  std::string window;  // label of the window whose page called
  bool local = false;  // the page is one of the application's own
};

struct Grant {
  std::string command;  // "plugin:" + service + "|" + operation
  std::string window;   // window pattern
  bool local = true;    // granted to the application's own pages only
};

class GrantTable {
 public:
  GrantTable() = default;
  GrantTable(std::vector<Grant> rows, std::map<std::string, std::vector<std::string>> scopes);

  // The grant for `command` from `origin`, or nullptr when it is not allowed.
  const Grant* find(std::string_view command, const CallOrigin& origin) const;
  // The allowed address patterns of `service` (empty when it has none).
  const std::vector<std::string>& scope(std::string_view service) const;

  const std::vector<Grant>& rows() const { return rows_; }

 private:
  std::vector<Grant> rows_;  // ordered by command
  std::map<std::string, std::vector<std::string>, std::less<>> scopes_;
};

// Resolves `capabilities` against `catalogue`: one row per allowed operation and window,
// ordered by command; scopes gathered per service. Fails on an id the catalogue lacks.
Result<GrantTable> resolve_capabilities(const std::vector<PermissionSet>& catalogue,
                                        const std::vector<Capability>& capabilities);

}  // namespace dovrel::shell
