/*
 * Makes the Kez operations from their class names, using one table of makers and leaving the
 * lookup, the empty name and the unknown one to chipops::createOperation.
 */
#include "core/facade/kez/OrvikOpInstanceFactory.h"

#include "core/facade/chipops/ClassTable.h"
#include "core/facade/kez/KezBurstRead.h"
#include "core/facade/kez/KezBurstWrite.h"
#include "core/facade/kez/KezComposites.h"
#include "core/facade/kez/KezControls.h"
#include "core/facade/kez/ReportToOS_Kez.h"

namespace Qel::Model {

Operation* OrvikOpInstanceFactory::create(const std::string& className)
{
    // Built on the first call and kept for later ones; C++ guarantees that concurrent first calls
    // build it once. A new class needs an entry here, under the exact text it is asked for by, or
    // create throws.
    static const chipops::ClassTable classes = {
        chipops::classEntry<Read_Kez>("Read_Kez"),
        chipops::classEntry<Read_S_Kez>("Read_S_Kez"),
        chipops::classEntry<Write_Kez>("Write_Kez"),
        chipops::classEntry<Write_S_Kez>("Write_S_Kez"),
        chipops::classEntry<BurstRead_Kez>("BurstRead_Kez"),
        chipops::classEntry<BurstRead_S_Kez>("BurstRead_S_Kez"),
        chipops::classEntry<BurstWrite_Kez>("BurstWrite_Kez"),
        chipops::classEntry<BurstWrite_S_Kez>("BurstWrite_S_Kez"),
        chipops::classEntry<ReadWrite_Kez>("ReadWrite_Kez"),
        chipops::classEntry<ChangeMode_Kez>("ChangeMode_Kez"),
        chipops::classEntry<ReportToOS_Kez>("ReportToOS_Kez"),
        chipops::classEntry<SoftReset_Kez>("SoftReset_Kez"),
        chipops::classEntry<ReCalibration_Kez>("ReCalibration_Kez"),
    };
    return chipops::createOperation(classes, className);
}

} // namespace Qel::Model
