/*
 * Turns a class name into an operation of the Vyl family by looking it up in one table of name and
 * type pairs. The table is the whole list of what this factory can make, and the shared helper
 * does both the lookup and the creation.
 */
#include "core/facade/vyl/SelmOpInstanceFactory.h"

#include "core/facade/chipops/ClassTable.h"
#include "core/facade/vyl/VylBurstRead.h"
#include "core/facade/vyl/VylBurstWrite.h"
#include "core/facade/vyl/VylComposites.h"
#include "core/facade/vyl/VylControls.h"
#include "core/facade/vyl/VylPassThrough.h"
#include "core/facade/vyl/VylRawCommands.h"

namespace Qel::Model {

Operation* SelmOpInstanceFactory::create(const std::string& className)
{
    using chipops::classEntry;
    // Built on the first call and shared by later ones. The name and the type of an entry are
    // given separately, so the compiler does not notice when they differ. A new operation needs
    // its header included above and an entry here.
    static const chipops::ClassTable classes = {
        classEntry<Read_Vyl>("Read_Vyl"),
        classEntry<Read_S_Vyl>("Read_S_Vyl"),
        classEntry<Write_Vyl>("Write_Vyl"),
        classEntry<Write_S_Vyl>("Write_S_Vyl"),
        classEntry<Read_HID_I2C_Vyl>("Read_HID_I2C_Vyl"),
        classEntry<Write_HID_I2C_Vyl>("Write_HID_I2C_Vyl"),
        classEntry<ChangeMode_Vyl>("ChangeMode_Vyl"),
        classEntry<ChangeMode_S_Vyl>("ChangeMode_S_Vyl"),
        classEntry<ReportToOS_Vyl>("ReportToOS_Vyl"),
        classEntry<SoftReset_Vyl>("SoftReset_Vyl"),
        classEntry<SoftReset_HID_I2C_Vyl>("SoftReset_HID_I2C_Vyl"),
        classEntry<ReCalibration_Vyl>("ReCalibration_Vyl"),
        classEntry<SendCmd_Vyl>("SendCmd_Vyl"),
        classEntry<ReceiveCmd_Vyl>("ReceiveCmd_Vyl"),
        classEntry<BurstRead_S_Vyl>("BurstRead_S_Vyl"),
        classEntry<BurstWrite_S_Vyl>("BurstWrite_S_Vyl"),
        classEntry<BurstRead_Vyl>("BurstRead_Vyl"),
        classEntry<BurstWrite_Vyl>("BurstWrite_Vyl"),
        classEntry<BurstRead_HID_I2C_Vyl>("BurstRead_HID_I2C_Vyl"),
        classEntry<BurstWrite_HID_I2C_Vyl>("BurstWrite_HID_I2C_Vyl"),
        classEntry<ReadWrite_Vyl>("ReadWrite_Vyl"),
        classEntry<SendNoneQelCmd_Vyl>("SendNoneQelCmd_Vyl"),
        classEntry<ReceiveNoneQelCmd_Vyl>("ReceiveNoneQelCmd_Vyl"),
    };
    // The helper decides what happens for an empty or unknown name, so this method needs no checks
    // of its own.
    return chipops::createOperation(classes, className);
}

} // namespace Qel::Model
