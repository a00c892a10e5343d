// The text table reader (see Fuzz::checkTableReader).
#include "TableChecks.h"

// The text reader, through the shared checks: the held row survives, and whatever loaded must
// reload in every written form.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return Fuzz::checkTableReader(data, size,
                                  [](ReadingTable &table, QByteArrayView bytes, QString *error) {
                                      return TableFiles::readText(table, bytes, error);
                                  });
}
