#pragma once

#include <QString>

namespace quintavel {

// A payee and a memo end up on a transaction's header line, where hledger and ledger read a ";"
// as the start of a comment and a "|" in the payee as the end of the payee: "Bakery; Miller"
// would come back from the journal as the payee "Bakery". Text that comes from outside (a bank,
// a typed row) gets "," for ";" and, in a payee, "/" for "|". Text already in a journal is
// written back as it stands. White space around the text is dropped, as it reads back without
// it; a payee of an uncleared record loses a leading "*" or "!", which would read as its status.
QString HeaderPayeeText(QString payee, bool uncleared = false);
QString HeaderMemoText(QString memo);

}  // namespace quintavel
