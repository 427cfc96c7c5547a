#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "Domain/ImportReview/RawDataTab.h"

namespace quintavel {

// The import review's raw-data panel: the imported texts as tabs, which one is shown, whether the
// panel is open and what saving a copy said. The review owns it and shows its state as its own
// properties; each change is announced through the review by the property's name.
class ImportReviewRawData final {
 public:
  using Announce = std::function<void(const QString& name)>;

  ImportReviewRawData(Announce changing, Announce changed);

  const std::vector<RawDataTab>& Tabs() const { return tabs_; }
  // Before the review is shown: HasRawData is not announced.
  void AddTab(RawDataTab tab) { tabs_.push_back(std::move(tab)); }
  bool HasTabs() const { return !tabs_.empty(); }
  QStringList TabNames() const;

  bool IsVisible() const { return is_visible_; }
  const std::optional<RawDataTab>& Selected() const { return selected_; }
  QString SelectedName() const { return selected_ ? selected_->Name : QString(); }
  QString Text() const { return text_; }
  QString SaveMessage() const { return save_message_; }

  // Opens the panel on the first tab unless one is chosen, or closes it.
  void Toggle();
  void Select(const std::optional<RawDataTab>& tab);
  // The tab at a position of TabNames; anything else chooses nothing.
  void SelectAt(const QVariant& index);
  void SetSaveMessage(const QString& message);

  // The file name a tab is saved under at `utc`: "yyyy-MM-ddTHHmmssZ-<stem><extension>".
  static QString FileName(const RawDataTab& tab, const QDateTime& utc);

 private:
  template <class T>
  void Set(T& field, const T& value, const QString& name) {
    if (field == value) return;
    changing_(name);
    field = value;
    changed_(name);
  }
  void SetVisible(bool visible);

  Announce changing_;
  Announce changed_;
  std::vector<RawDataTab> tabs_;
  bool is_visible_ = false;
  std::optional<RawDataTab> selected_;
  QString text_;
  QString save_message_;
};

}  // namespace quintavel
