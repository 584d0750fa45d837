// The controller's command history: edits and insertions as commands, undo
// and redo, and the device write that follows an undone or redone RAM write.

#include "app/model/records/AddCommand.h"
#include "app/model/records/EditCommand.h"
#include "app/model/controller/FwRecordController.h"
#include "app/model/device/RamValueText.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Empties a stack under the lock and deletes its commands after it.
void deleteCommands(std::mutex& mutex, std::deque<Command*>& stack)
{
    std::deque<Command*> taken;
    {
        // The lock covers only the swap, so the command destructors run without it and other
        // threads can use the stack meanwhile.
        std::lock_guard<std::mutex> lock(mutex);
        taken.swap(stack);
    }
    while (!taken.empty()) {
        delete taken.back();
        taken.pop_back();
    }
}

} // namespace

// Takes the newest command off the stack and hands its ownership to the caller; null when the
// stack is empty.
Command* FwRecordController::popCommand(std::deque<Command*>& stack)
{
    std::lock_guard<std::mutex> lock(historyMutex);
    if (stack.empty())
        return nullptr;
    Command* command = stack.back();
    stack.pop_back();
    return command;
}

// The stack owns the raw pointer from here on, until popCommand hands it out or deleteCommands
// frees it.
void FwRecordController::pushCommand(std::deque<Command*>& stack, Command* command)
{
    std::lock_guard<std::mutex> lock(historyMutex);
    stack.push_back(command);
}

// Takes ownership of the command. The redo stack is emptied even when the command then refuses to
// execute and is deleted; null changes nothing.
void FwRecordController::executeCommand(Command* command)
{
    if (!command)
        return;
    std::unique_ptr<Command> owned(command);
    clearRedo();
    if (!owned->canExecute())
        return;
    owned->execute();
    pushCommand(undoStack, owned.release());
}

void FwRecordController::editRecord(int index, const FwRecord& record)
{
    executeCommand(new EditCommand(table.get(), index, record));
}

void FwRecordController::recordRamWrite(int index)
{
    executeCommand(EditCommand::ofRamWrite(table.get(), index));
}

void FwRecordController::addRecord(int index, const FwRecord& record)
{
    executeCommand(new AddCommand(table.get(), index, record));
}

// Sends the restored value to the device only when it differs from the value on the other side of
// the step.
void FwRecordController::writeRestoredValue(const FwRecord& restored, const FwRecord& other)
{
    if (std::strcmp(restored.currentValue, other.currentValue) == 0 || !device.isOpen())
        return;
    // "miss" or an empty text was never a RAM value: writing it would put 0
    // into the controller.
    if (!ramtext::isDecimal(restored.currentValue))
        return;
    device.writeField(ramtext::parseAddress(restored.onlineAddress), ramtext::parseDecimal(restored.currentValue),
                      restored.byteOffset, restored.byteLength);
}

// A command that can't be undone is already off the stack and is deleted here, so the next undo
// reaches the one before it.
void FwRecordController::undo()
{
    std::unique_ptr<Command> command(popCommand(undoStack));
    if (!command || !command->canUnexecute())
        return;
    // Must be read before unexecute: writeChangedImages compares against it to find images outside
    // the selection. If undo turns {10, 25} into {10, 20} with only image 0 selected, image 1 is
    // written there.
    const std::vector<int> before = table->getRecord(command->recordIndex()).values;
    command->unexecute();
    writeChangedImages(command->recordIndex(), before);
    if (command->restoresRamValue())
        writeRestoredValue(command->getOldRecord(), command->getNewRecord());
    pushCommand(redoStack, command.release());
}

// Pushes straight to the undo stack, since executeCommand would clear the remaining redo steps.
// After edits A, B, C and two undos, redo runs B and C stays available.
void FwRecordController::redo()
{
    std::unique_ptr<Command> command(popCommand(redoStack));
    if (!command || !command->canExecute())
        return;
    const std::vector<int> before = table->getRecord(command->recordIndex()).values;
    command->execute();
    writeChangedImages(command->recordIndex(), before);
    if (command->restoresRamValue())
        writeRestoredValue(command->getNewRecord(), command->getOldRecord());
    pushCommand(undoStack, command.release());
}

void FwRecordController::clearUndo()
{
    deleteCommands(historyMutex, undoStack);
}

void FwRecordController::clearRedo()
{
    deleteCommands(historyMutex, redoStack);
}

void FwRecordController::clearHistory()
{
    clearUndo();
    clearRedo();
}
