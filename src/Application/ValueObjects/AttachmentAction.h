#pragma once

#include <QString>

namespace quintavel {

// What opening an attachment does on the running platform; the attachments screen names its
// open button after it.
enum class AttachmentAction {
  Open = 0,
  Share = 1,
  Download = 2,
};

// The member's name ("Open", "Share", "Download").
QString ToText(AttachmentAction action);

}  // namespace quintavel
