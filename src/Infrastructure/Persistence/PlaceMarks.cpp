/*
 * Answers which decimal marks hold at each requested place by grouping the places by file, reading
 * each file once and asking the snapshot for the marks at the offsets in that file's body. The
 * index of a place in the request ties the grouped work back to the order of the answer.
 */
#include "Infrastructure/Persistence/PlaceMarks.h"

#include <QHash>
#include <utility>

#include "Infrastructure/Persistence/JournalFileLayout.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"

namespace quintavel {

QCoro::Task<Result<std::vector<JournalParser::DecimalMarks>>> PlaceMarks::ReadAsync(
    std::shared_ptr<const JournalSnapshot> snapshot, std::shared_ptr<IFileSystem> files,
    std::vector<Place> places, CancellationToken cancel) {
  std::vector<JournalParser::DecimalMarks> marks(places.size());
  if (snapshot->DecimalMarks.isEmpty()) co_return marks;

  // The places of each file, in the order the files first appear.
  QStringList order;
  QHash<QString, std::vector<std::size_t>> of_file;
  for (std::size_t i = 0; i < places.size(); ++i) {
    auto found = of_file.find(places[i].File);
    if (found == of_file.end()) {
      order.append(places[i].File);
      found = of_file.insert(places[i].File, {});
    }
    found->push_back(i);
  }
  for (const QString& file : order) {
    const std::vector<std::size_t>& indexes = of_file[file];
    Result<QByteArray> read = co_await files->ReadAllBytesAsync(file, cancel);
    // One file that cannot be read fails the whole request.
    if (!read.IsOk()) co_return read.Error();
    const QByteArray raw = std::move(read).Value();
    const std::optional<QByteArrayView> body = JournalFileLayout::Body(raw);
    if (!body) {
      for (const std::size_t index : indexes) marks[index] = snapshot->DecimalMarks;
      continue;
    }
    std::vector<qint64> offsets;
    offsets.reserve(indexes.size());
    for (const std::size_t index : indexes) {
      const qint64 offset = places[index].Offset;
      // The end is measured on the body, since the offsets are handed on together with it.
      offsets.push_back(offset == kEnd ? body->size() : offset);
    }
    std::vector<JournalParser::DecimalMarks> found = snapshot->MarksAtEach(file, *body, offsets);
    // Places in files A, B, A give A the indexes 0 and 2, so its found[1] lands in marks[2].
    for (std::size_t k = 0; k < indexes.size(); ++k) marks[indexes[k]] = std::move(found[k]);
  }
  co_return marks;
}

}  // namespace quintavel
