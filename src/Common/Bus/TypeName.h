#pragma once

#include <QString>
#include <typeindex>
#include <typeinfo>

namespace quintavel {

// The type's name without its namespaces ("ReloadJournalCommand"), for messages that name a type.
QString ShortTypeName(const std::type_info& type);

}  // namespace quintavel
