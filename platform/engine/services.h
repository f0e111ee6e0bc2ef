#pragma once
// The services a running world hands to components (authentication, document
// store, ads, ...), looked up by interface type. Apps and tests provide them.

#include <any>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "platform/engine/ids.h"

namespace engine {

class Services {
 public:
  template <class T>
  void Provide(std::shared_ptr<T> service) {
    items_[std::type_index(typeid(T))] = std::move(service);
  }
  // The service of interface T, or nullptr when none is provided.
  template <class T>
  T* Get() const {
    auto it = items_.find(std::type_index(typeid(T)));
    if (it == items_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(it->second).get();
  }
  template <class T>
  std::shared_ptr<T> Shared() const {
    auto it = items_.find(std::type_index(typeid(T)));
    if (it == items_.end()) return nullptr;
    return std::any_cast<std::shared_ptr<T>>(it->second);
  }
  // The service of interface T; throws MissingObject when none is provided.
  template <class T>
  T& Require() const {
    T* p = Get<T>();
    if (!p) throw MissingObject(std::string("missing service ") + typeid(T).name());
    return *p;
  }

 private:
  std::unordered_map<std::type_index, std::any> items_;
};

}  // namespace engine
