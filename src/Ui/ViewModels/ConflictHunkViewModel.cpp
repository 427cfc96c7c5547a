#include "Ui/ViewModels/ConflictHunkViewModel.h"

#include <QRegularExpression>
#include <QVariantMap>
#include <algorithm>
#include <utility>

namespace quintavel {

namespace {

std::vector<FieldDiff> WithoutPayee(std::vector<FieldDiff> fields) {
  std::erase_if(fields, [](const FieldDiff& field) { return field.FieldName == u"Payee"; });
  return fields;
}

QString FirstLine(const QString& text) {
  const qsizetype end = text.indexOf(u'\n');
  return end < 0 ? text : text.first(end);
}

std::optional<QString> Compact(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  static const QRegularExpression kSpaceRuns(QStringLiteral(" {2,}"));
  QString compact = *text;
  compact.replace(kSpaceRuns, QStringLiteral(" "));
  return compact;
}

}  // namespace

ConflictHunkViewModel::ConflictHunkViewModel(ConflictHunk hunk, std::vector<FieldDiff> fields,
                                             std::optional<QString> type_label, QObject* parent)
    : ViewModelBase(parent),
      hunk_(std::move(hunk)),
      changed_fields_(WithoutPayee(std::move(fields))),
      type_label_(std::move(type_label)) {}

void ConflictHunkViewModel::SetUseLocal(bool use_local) {
  SetProperty(choice_, use_local ? ConflictChoice::KeepLocal : ConflictChoice::KeepRemote,
              QStringLiteral("Choice"));
  OnPropertyChanged(QStringLiteral("UseLocal"));
}

void ConflictHunkViewModel::SetIsDetailExpanded(bool expanded) {
  SetProperty(is_detail_expanded_, expanded, QStringLiteral("IsDetailExpanded"));
}

QString ConflictHunkViewModel::TypeLabel() const {
  if (type_label_) return *type_label_;
  switch (hunk_.Type) {
    case ConflictHunkType::EditEdit:
      return QStringLiteral("Edited on both devices");
    case ConflictHunkType::DeleteEdit:
      return QStringLiteral("Deleted locally, edited remotely");
    case ConflictHunkType::EditDelete:
      return QStringLiteral("Edited locally, deleted remotely");
    case ConflictHunkType::AddAdd:
      return QStringLiteral("Added on both devices");
  }
  return QStringLiteral("Conflict");
}

QString ConflictHunkViewModel::LocalSummary() const {
  return Summarize(hunk_.OursParsed, hunk_.OursText);
}

QString ConflictHunkViewModel::RemoteSummary() const {
  return Summarize(hunk_.TheirsParsed, hunk_.TheirsText);
}

std::optional<QString> ConflictHunkViewModel::CompactOursText() const {
  return Compact(hunk_.OursText);
}

std::optional<QString> ConflictHunkViewModel::CompactTheirsText() const {
  return Compact(hunk_.TheirsText);
}

QString ConflictHunkViewModel::Summarize(const std::optional<ParsedBlock>& parsed,
                                         const std::optional<QString>& text) {
  if (!parsed) return text ? FirstLine(*text) : QStringLiteral("(deleted)");
  if (const auto& transaction = parsed->Transaction) {
    QString summary = transaction->Date + u' ' + transaction->Payee;
    const auto& postings = transaction->Postings;
    if (postings && !postings->empty() && !postings->front().Amount.isNull()) {
      summary += u' ' + postings->front().Amount;
    }
    return summary;
  }
  if (parsed->AccountDecl) return QStringLiteral("account ") + parsed->AccountDecl->AccountPath;
  return FirstLine(parsed->RawText);
}

QVariantList ConflictHunkViewModel::ChangedFieldRows() const {
  QVariantList rows;
  rows.reserve(static_cast<qsizetype>(changed_fields_.size()));
  for (const FieldDiff& field : changed_fields_) {
    rows.append(QVariantMap{{QStringLiteral("fieldName"), field.FieldName},
                            {QStringLiteral("localValue"), field.LocalValue},
                            {QStringLiteral("remoteValue"), field.RemoteValue}});
  }
  return rows;
}

}  // namespace quintavel
