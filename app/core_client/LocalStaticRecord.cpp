/*
 * Every caller shares one record and sees the others' changes.
 */
#include "app/core_client/LocalStaticRecord.h"

void LocalStaticRecord::clear() { std::string().swap(text); }

LocalStaticRecord& localStaticRecord()
{
    static LocalStaticRecord record;
    return record;
}
