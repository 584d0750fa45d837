#pragma once

// The core library's key vocabulary: attribute keys, setting keys and the
// well-known attribute values, as constant texts. Modules compare keys and
// values against these instead of spelling the texts out.
//
// Every constant is a constexpr character array, so it is usable from any
// translation unit's static initialisation and converts to std::string.
// A text that appears in more than one group is a separate constant in each.

namespace Qel::Model::AttributeKeys {

// Component and command keys.
namespace CptKeys {
inline constexpr char HasVariableLen[] = "HasVariableLen";
inline constexpr char VariableLen[] = "VariableLen";
inline constexpr char Address[] = "Address";
inline constexpr char ChipAddress[] = "ChipAddress";
inline constexpr char SuffixLen[] = "SuffixLen";
inline constexpr char SerialData[] = "SerialData";
} // namespace CptKeys

// Values of the OS, Protocol, Interface, WRApi, DeviceType and DeviceID attributes.
namespace PlatformValues {
inline constexpr char Windows[] = "Windows";
inline constexpr char Linux[] = "Linux";
inline constexpr char Invalid[] = "INVALID";
inline constexpr char HidUsb[] = "HID_USB";
inline constexpr char HidUsbBridge[] = "HID_USB_BRIDGE";
inline constexpr char I2C[] = "I2C";
inline constexpr char None[] = "NONE";
inline constexpr char DoNotCare[] = "DO_NOT_CARE";
inline constexpr char NoMatter[] = "NO_MATTER";
inline constexpr char UnknownHubId[] = "4096";
inline constexpr char UnknownPortId[] = "4096";
inline constexpr char HidRaw[] = "HID_RAW";
inline constexpr char HidI2C[] = "HID_I2C";
inline constexpr char WrSynch[] = "WR_SYNCH";
inline constexpr char WrSynchHidControl[] = "WR_SYNCH_HID_CONTROL";
inline constexpr char DeviceTypeKez[] = "Kez";
inline constexpr char DeviceIdKez[] = "Kez";
inline constexpr char DeviceTypeVyl[] = "Vyl";
inline constexpr char DeviceIdVyl[] = "Vyl";
// USB product ids of the two USB-to-I2C bridges, four lower-case hex digits.
inline constexpr char KezBridgePid[] = "3a21";
inline constexpr char VylBridgePid[] = "3a22";
} // namespace PlatformValues

// Keys of the device attribute map.
namespace DeviceKeys {
inline constexpr char OS[] = "OS";
inline constexpr char Protocol[] = "Protocol";
inline constexpr char SubProtocol[] = "SubProtocol";
inline constexpr char Interface[] = "Interface";
inline constexpr char SuccessiveInterface[] = "Successive_Interface";
inline constexpr char ReportIdIn[] = "ReportIdIn";
inline constexpr char ReportIdOut[] = "ReportIdOut";
inline constexpr char ReportCountIn[] = "ReportCountIn";
inline constexpr char ReportCountOut[] = "ReportCountOut";
inline constexpr char DevicePath[] = "DevicePath";
inline constexpr char DeviceNumber[] = "DeviceNumber";
inline constexpr char HidrawNumber[] = "HidrawNumber";
inline constexpr char ParentPath[] = "ParentPath";
inline constexpr char PhysLocation[] = "PhysLocation";
inline constexpr char HubId[] = "hubId";
inline constexpr char PortId[] = "portId";
inline constexpr char Vid[] = "vid";
inline constexpr char Pid[] = "pid";
inline constexpr char DeviceType[] = "DeviceType";
inline constexpr char ComportNumber[] = "ComportNumber";
inline constexpr char WRApi[] = "WRApi";
// Only for an interface that shares its device node with other top-level
// collections: its input report ids, lower-case hexadecimal separated by
// commas ("a,c"); a read drops the reports with other ids.
inline constexpr char CollectionInputIds[] = "CollectionInputIds";
} // namespace DeviceKeys

// Retry.
namespace RetryKeys {
inline constexpr char RetryCount[] = "RetryCount";
} // namespace RetryKeys

// Timing.
namespace TimingKeys {
inline constexpr char WriteTimeout[] = "WriteTimeout";
inline constexpr char ReadTimeout[] = "ReadTimeout";
inline constexpr char IOInterval[] = "IOInterval";
} // namespace TimingKeys

// Core settings (the keys QelCore takes in setAttribute).
namespace CoreKeys {
inline constexpr char IOInterval[] = "IOInterval";
inline constexpr char ReadTimeout[] = "ReadTimeout";
inline constexpr char WriteTimeout[] = "WriteTimeout";
inline constexpr char LogFileLocation[] = "LogFileLocation";
inline constexpr char LogFileName[] = "LogFileName";
inline constexpr char IOStatusReset[] = "IOStatusReset";
inline constexpr char User[] = "user";
} // namespace CoreKeys

// Attributes of the Kez report-to-OS operation.
namespace DelayKeys {
inline constexpr char Counter[] = "Counter";
inline constexpr char DelayRetry[] = "DelayRetry";
inline constexpr char DelaySetting[] = "DelaySetting";
} // namespace DelayKeys

// Command ids of the Vyl family in the command database.
namespace VylCmd {
inline constexpr char Vyl_81[] = "Vyl_81";
inline constexpr char Vyl_82[] = "Vyl_82";
inline constexpr char Vyl_84_64B[] = "Vyl_84_64B";
inline constexpr char Vyl_84_320B[] = "Vyl_84_320B";
inline constexpr char Vyl_84_576B[] = "Vyl_84_576B";
inline constexpr char Vyl_84_832B[] = "Vyl_84_832B";
inline constexpr char Vyl_85[] = "Vyl_85";
inline constexpr char Vyl_86[] = "Vyl_86";
inline constexpr char Vyl_88[] = "Vyl_88";
inline constexpr char Vyl_ACK_64B[] = "Vyl_ACK_64B";
inline constexpr char Vyl_ACK_320B[] = "Vyl_ACK_320B";
inline constexpr char Vyl_ACK_576B[] = "Vyl_ACK_576B";
inline constexpr char Vyl_ACK_832B[] = "Vyl_ACK_832B";
inline constexpr char Vyl_DD_WRITE_I2C[] = "Vyl_DD_WRITE_I2C";
inline constexpr char Vyl_DD_READ_I2C[] = "Vyl_DD_READ_I2C";
inline constexpr char Vyl_DD_GET_I2C_READ[] = "Vyl_DD_GET_I2C_READ";
inline constexpr char Vyl_ACK_DD[] = "Vyl_ACK_DD";
inline constexpr char Vyl_ACK_DD_WITH_DATA[] = "Vyl_ACK_DD_WITH_DATA";
inline constexpr char Vyl_83[] = "Vyl_83";
inline constexpr char Vyl_83_S[] = "Vyl_83_S";
inline constexpr char Vyl_81_S[] = "Vyl_81_S";
inline constexpr char Vyl_84_64B_S[] = "Vyl_84_64B_S";
inline constexpr char Vyl_84_320B_S[] = "Vyl_84_320B_S";
inline constexpr char Vyl_84_576B_S[] = "Vyl_84_576B_S";
inline constexpr char Vyl_84_832B_S[] = "Vyl_84_832B_S";
inline constexpr char Vyl_85_S[] = "Vyl_85_S";
inline constexpr char Vyl_86_S[] = "Vyl_86_S";
inline constexpr char Vyl_ACK_64B_S[] = "Vyl_ACK_64B_S";
inline constexpr char Vyl_ACK_320B_S[] = "Vyl_ACK_320B_S";
inline constexpr char Vyl_ACK_576B_S[] = "Vyl_ACK_576B_S";
inline constexpr char Vyl_ACK_832B_S[] = "Vyl_ACK_832B_S";
} // namespace VylCmd

// Operation attribute keys of the I/O operations.
namespace OpKeys {
inline constexpr char RetryCount[] = "RetryCount";
inline constexpr char PageAddress[] = "PageAddress";
inline constexpr char DelayInterval[] = "DelayInterval";
inline constexpr char TimeOfWaitSetting[] = "TimeOfWaitSetting";
inline constexpr char ComportIndex[] = "ComportIndex";
inline constexpr char ReadMode[] = "ReadMode";
// A real key whose text is empty (the Vyl burst reads store a setting under it).
inline constexpr char EmptyKey[] = "";
inline constexpr char RamSize[] = "RamSize";
inline constexpr char AllRetry[] = "AllRetry";
inline constexpr char BlockRetry[] = "BlockRetry";
inline constexpr char NeedRecal[] = "NeedRecal";
inline constexpr char IOIntervalOf81[] = "IOIntervalOf81";
inline constexpr char IsReadSlave[] = "IsReadSlave";
inline constexpr char RelateToSlave[] = "RelateToSlave";
inline constexpr char ChipAddress[] = "ChipAddress";
} // namespace OpKeys

} // namespace Qel::Model::AttributeKeys
