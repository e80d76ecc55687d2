// Values kept by the shell for the life of the process, one per type.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace dovrel::shell {

class StateRegistry {
 public:
  // Keeps `value` as the one value of type T. The first registration wins: a later one
  // leaves the first in place, discards `value` and answers false.
  template <class T>
  bool manage(std::unique_ptr<T> value) {
    return values_.try_emplace(typeid(T), std::shared_ptr<void>(std::move(value))).second;
  }

  // The registered value of type T, or nullptr when none was registered.
  template <class T>
  T* try_get() const {
    auto it = values_.find(typeid(T));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace dovrel::shell
