#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QQmlComponent>
#include <QString>

namespace quintavel {

// One declared column of a DataGrid: its header, its width rule and the two cell templates. A
// cell's template is created by a Loader that is its context object, so the template reads the
// cell's `row` (the row's item), `rowIndex`, `column` and `grid` unqualified.
class DataGridColumn : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString header READ Header WRITE SetHeader NOTIFY changed FINAL)
  // A material icon shown instead of the header text (the text still names the column).
  Q_PROPERTY(QString headerIcon READ HeaderIcon WRITE SetHeaderIcon NOTIFY changed FINAL)
  Q_PROPERTY(QString headerToolTip READ HeaderToolTip WRITE SetHeaderToolTip NOTIFY changed FINAL)
  // A fixed width; ignored for a star column until the user resizes it.
  Q_PROPERTY(double width READ Width WRITE SetWidth NOTIFY changed FINAL)
  Q_PROPERTY(double minWidth READ MinWidth WRITE SetMinWidth NOTIFY changed FINAL)
  // Takes an equal share of the width the fixed columns leave.
  Q_PROPERTY(bool star READ Star WRITE SetStar NOTIFY changed FINAL)
  Q_PROPERTY(bool canUserResize READ CanUserResize WRITE SetCanUserResize NOTIFY changed FINAL)
  // The item property a header click sorts by; empty: the column cannot be sorted.
  Q_PROPERTY(QString sortPath READ SortPath WRITE SetSortPath NOTIFY changed FINAL)
  Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly NOTIFY changed FINAL)
  Q_PROPERTY(QQmlComponent* display READ Display WRITE SetDisplay NOTIFY changed FINAL)
  Q_PROPERTY(QQmlComponent* editor READ Editor WRITE SetEditor NOTIFY changed FINAL)

 public:
  explicit DataGridColumn(QObject* parent = nullptr) : QObject(parent) {}

  QString Header() const { return header_; }
  void SetHeader(const QString& value) { Set(header_, value); }
  QString HeaderIcon() const { return header_icon_; }
  void SetHeaderIcon(const QString& value) { Set(header_icon_, value); }
  QString HeaderToolTip() const { return header_tool_tip_; }
  void SetHeaderToolTip(const QString& value) { Set(header_tool_tip_, value); }
  double Width() const { return width_; }
  void SetWidth(double value) { Set(width_, value); }
  double MinWidth() const { return min_width_; }
  void SetMinWidth(double value) { Set(min_width_, value); }
  bool Star() const { return star_; }
  void SetStar(bool value) { Set(star_, value); }
  bool CanUserResize() const { return can_user_resize_; }
  void SetCanUserResize(bool value) { Set(can_user_resize_, value); }
  QString SortPath() const { return sort_path_; }
  void SetSortPath(const QString& value) { Set(sort_path_, value); }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { Set(read_only_, value); }
  QQmlComponent* Display() const { return display_; }
  void SetDisplay(QQmlComponent* value) { Set(display_, value); }
  QQmlComponent* Editor() const { return editor_; }
  void SetEditor(QQmlComponent* value) { Set(editor_, value); }

  // A cell of this column can enter edit mode.
  bool IsEditable() const { return !read_only_ && editor_ != nullptr; }

 signals:
  void changed();

 private:
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit changed();
  }

  QString header_;
  QString header_icon_;
  QString header_tool_tip_;
  double width_ = 100;
  double min_width_ = 20;
  bool star_ = false;
  bool can_user_resize_ = true;
  QString sort_path_;
  bool read_only_ = false;
  QQmlComponent* display_ = nullptr;
  QQmlComponent* editor_ = nullptr;
};

}  // namespace quintavel
