/*
 * Keeps the state of the raw-data panel: its visibility, selected tab, shown text and save
 * message. Changes are announced by property name through the two callbacks, and selecting another
 * tab also replaces the text and clears the message.
 */
#include "Ui/ViewModels/ImportReview/ImportReviewRawData.h"

#include <utility>

namespace quintavel {

ImportReviewRawData::ImportReviewRawData(Announce changing, Announce changed)
    : changing_(std::move(changing)), changed_(std::move(changed)) {}

QStringList ImportReviewRawData::TabNames() const {
  QStringList names;
  for (const RawDataTab& tab : tabs_) names.append(tab.Name);
  return names;
}

void ImportReviewRawData::SetVisible(bool visible) {
  Set(is_visible_, visible, QStringLiteral("IsRawDataVisible"));
}

void ImportReviewRawData::SetSaveMessage(const QString& message) {
  Set(save_message_, message, QStringLiteral("RawDataSaveMessage"));
}

void ImportReviewRawData::Toggle() {
  if (is_visible_) {
    SetVisible(false);
    return;
  }
  SetSaveMessage(QString());
  // An earlier selection survives closing and reopening; the first tab is only the fallback when
  // none is selected.
  if (!selected_ && !tabs_.empty()) Select(tabs_.front());
  SetVisible(true);
}

void ImportReviewRawData::Select(const std::optional<RawDataTab>& tab) {
  if (selected_ == tab) return;
  // Announced while the old tab is still in place; changed_ waits until text and message fit the
  // new tab, so its listeners read a consistent state.
  changing_(QStringLiteral("SelectedRawDataTab"));
  selected_ = tab;
  Set(text_, tab ? tab->Content : QString(), QStringLiteral("RawDataText"));
  SetSaveMessage(QString());
  changed_(QStringLiteral("SelectedRawDataTab"));
}

void ImportReviewRawData::SelectAt(const QVariant& index) {
  bool ok = false;
  const int at = index.toInt(&ok);
  if (!ok || at < 0 || at >= static_cast<int>(tabs_.size())) return;
  Select(tabs_[static_cast<std::size_t>(at)]);
}

// For example, "exports/my bank.csv" at 14:07:09 UTC gives a name ending in
// "T140709Z-my_bank.csv". A name without a dot takes the tab's Extension, or ".json" if that is
// empty.
QString ImportReviewRawData::FileName(const RawDataTab& tab, const QDateTime& utc) {
  const QString stamp = utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHHmmss")) + u'Z';
  const QString base = tab.Name.mid(tab.Name.lastIndexOf(u'/') + 1);
  const qsizetype dot = base.lastIndexOf(u'.');
  const QString extension = dot >= 0                   ? base.mid(dot)
                            : !tab.Extension.isEmpty() ? tab.Extension
                                                       : QStringLiteral(".json");
  QString stem = dot >= 0 ? base.left(dot) : base;
  for (QChar& c : stem) {
    if (c.isSpace()) c = u'_';
  }
  return stamp + u'-' + stem + extension;
}

}  // namespace quintavel
