#include "CharTokens.h"

namespace qex {

// Table order is fixed: the editor's marker menu lists the rows as they stand here, and the
// decoder tries them in this order.
const recSpecChar SpecialChars[SpecialCharCount] = {
    {0x01, "SOH ", "Start of Heading"},
    {0x02, "STX ", "Start of Text"},
    {0x03, "ETX ", "End of Text"},
    {0x04, "EOT ", "End of Transmission"},
    {0x17, "ETB ", "End Transmission Block"},
    {0x19, "EM  ", "End of Medium"},
    {0x05, "ENQ ", "Enquiry"},
    {0x06, "ACK ", "Acknowledgement"},
    {0x07, "BEL ", "Bell"},
    {0x08, "BS  ", "Back Space"},
    {0x09, "HT  ", "Horizontal Tab"},
    {0x0B, "VT  ", "Vertical Tab"},
    {0x0D, "CR  ", "Carriage Return"},
    {0x0A, "LF  ", "Line Feed"},
    {0x0C, "FF  ", "Form Feed"},
    {0x0E, "SO  ", "Shift Out"},
    {0x0F, "SI  ", "Shift In"},
    {0x10, "DLE ", "Data Link Escape"},
    {0x11, "DC1 ", "XON - Device Control 1"},
    {0x12, "DC2 ", "Device Control 2"},
    {0x13, "DC3 ", "XOFF - Device Control 3"},
    {0x14, "DC4 ", "Device Control 4"},
    {0x1C, "FS  ", "File Separator"},
    {0x1D, "GS  ", "Group Separator"},
    {0x1E, "RS  ", "Record Separator"},
    {0x1F, "US  ", "Unit Separator"},
    {0x15, "NAK ", "Negative Acknowledgement"},
    {0x16, "SYN ", "Synchronous Idle"},
    {0x18, "CAN ", "Cancel"},
    {0x1A, "SUB ", "Substitute"},
    {0x1B, "ESC ", "Escape"},
    {0xBC, "FNC1", "Function Code 1"},
    {0xBD, "FNC2", "Function Code 2"},
    {0xBE, "FNC3", "Function Code 3"},
    {0xBF, "FNC4", "Function Code 4"},
};

// The names are string literals in read-only data: nothing was allocated, so nothing to free.
// The step stays in the unload sequence so that its place after every reader is kept.
void FinalizeSpecialChars() {}

}  // namespace qex
