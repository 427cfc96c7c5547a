#include "Ui/Controls/DiffTextHelper.h"

#include <QHash>
#include <QtGlobal>

namespace quintavel {

namespace {

// Text.StyledText: coloured runs with line breaks, without the cost of rich text.
constexpr int kStyledTextFormat = 4;

int RoleNamed(const QAbstractItemModel& model, const QByteArray& name) {
  const QHash<int, QByteArray> roles = model.roleNames();
  for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
    if (it.value() == name) return it.key();
  }
  return -1;
}

}  // namespace

DiffTextHelper::DiffTextHelper(QObject* text_item) : QObject(text_item), text_item_(text_item) {}

DiffTextHelper* DiffTextHelper::qmlAttachedProperties(QObject* object) {
  return new DiffTextHelper(object);
}

void DiffTextHelper::SetLines(const QVariant& lines) {
  for (const auto& connection : std::as_const(connections_)) disconnect(connection);
  connections_.clear();
  lines_ = lines;
  model_ = qobject_cast<QAbstractItemModel*>(lines.value<QObject*>());
  if (model_ != nullptr) {
    const auto rebuild = [this] { Rebuild(); };
    connections_ = {
        connect(model_, &QAbstractItemModel::rowsInserted, this, rebuild),
        connect(model_, &QAbstractItemModel::rowsRemoved, this, rebuild),
        connect(model_, &QAbstractItemModel::rowsMoved, this, rebuild),
        connect(model_, &QAbstractItemModel::dataChanged, this, rebuild),
        connect(model_, &QAbstractItemModel::modelReset, this, rebuild),
        connect(model_, &QAbstractItemModel::layoutChanged, this, rebuild),
    };
  }
  Rebuild();
  emit linesChanged();
}

void DiffTextHelper::SetBrush(SolidColorBrush*& slot, SolidColorBrush* brush) {
  if (slot == brush) return;
  slot = brush;
  if (model_ != nullptr) Rebuild();
  emit brushesChanged();
}

std::vector<DiffLine> DiffTextHelper::ReadLines() const {
  std::vector<DiffLine> lines;
  if (model_ == nullptr) return lines;
  const int model_data = RoleNamed(*model_, "modelData");
  const int text_role = RoleNamed(*model_, "text");
  const int type_role = RoleNamed(*model_, "lineType");
  const int count = model_->rowCount();
  lines.reserve(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row) {
    const QModelIndex index = model_->index(row, 0);
    const QVariant whole = model_data >= 0 ? model_->data(index, model_data) : QVariant();
    if (whole.metaType() == QMetaType::fromType<DiffLine>()) {
      lines.push_back(whole.value<DiffLine>());
      continue;
    }
    DiffLine line;
    if (text_role >= 0) line.Text = model_->data(index, text_role).toString();
    if (type_role >= 0) {
      const QVariant type = model_->data(index, type_role);
      line.LineType = type.metaType() == QMetaType::fromType<DiffLineType>()
                          ? type.value<DiffLineType>()
                          : static_cast<DiffLineType>(type.toInt());
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

QColor DiffTextHelper::ColorFor(DiffLineType type) const {
  const SolidColorBrush* brush = context_brush_;
  if (type == DiffLineType::Addition) brush = addition_brush_;
  if (type == DiffLineType::Removal) brush = removal_brush_;
  if (type == DiffLineType::Header) brush = header_brush_;
  // No brush: the text item's own colour.
  return brush != nullptr ? brush->PaintColor() : QColor();
}

void DiffTextHelper::Rebuild() {
  runs_.clear();
  for (const DiffLine& line : ReadLines()) runs_.push_back(Run{line.Text, ColorFor(line.LineType)});
  if (text_item_ == nullptr) return;
  text_item_->setProperty("textFormat", kStyledTextFormat);
  text_item_->setProperty("text", StyledText(runs_));
}

QString DiffTextHelper::StyledText(const std::vector<Run>& runs) {
  QString markup;
  bool first = true;
  for (const Run& run : runs) {
    if (!first) markup += QStringLiteral("<br>");
    first = false;
    // Styled text folds white space: the lines keep theirs (postings are indented and aligned).
    QString text = run.Text.toHtmlEscaped();
    text.replace(u' ', QStringLiteral("&nbsp;"));
    if (run.Color.isValid()) {
      markup +=
          QStringLiteral("<font color=\"%1\">%2</font>").arg(run.Color.name(QColor::HexArgb), text);
    } else {
      markup += text;
    }
  }
  return markup;
}

}  // namespace quintavel
