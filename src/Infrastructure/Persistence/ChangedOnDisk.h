#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "Common/CancellationToken.h"
#include "Common/Error.h"
#include "Common/Result.h"
#include "Common/Unit.h"

namespace quintavel {

class JournalRepo;

// The first of a block write's results that refuses the write because its file changed on disk
// since it was read (JournalBlockWriter then wrote nothing of it); none when there is none.
const Error* FirstChangedOnDisk(const std::vector<Result<Unit>>& results);

// What a write so refused answers: while the journal refuses writes, that refusal (the files are
// not the journal's to read again then); else the journal is read again, so that what the user
// sees and the next attempt read are the files, and `refused` stands (or the reload's failure).
QCoro::Task<Error> AnswerChangedOnDiskAsync(std::shared_ptr<JournalRepo> journal, Error refused,
                                            CancellationToken cancel);

}  // namespace quintavel
