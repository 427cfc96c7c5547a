#include "Domain/ValueObjects/Tag.h"

#include "Common/RecordText.h"

namespace quintavel {

QString Tag::ToString() const { return RecordText(u"Tag", {{u"Name", Name}, {u"Value", Value}}); }

}  // namespace quintavel
