#pragma once

// The record types by name, for headers that only pass records on: a change to Record.h then
// recompiles only the code that looks inside records.
namespace quintavel {

struct Record;
class RecordList;

}  // namespace quintavel
