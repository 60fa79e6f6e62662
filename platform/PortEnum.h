#pragma once
// The serial ports present on this machine with their device descriptions, and the one that
// belongs to an Interface. Ports come from sysfs: the tty devices with a real device behind them,
// described by their USB interface text, else by their USB product text.
#include <string>
#include <vector>

// Appends one line "Name=Description" per present port (for example "ttyACM0=JEK Interface"),
// in the order of the port names. False when the tty class cannot be listed.
bool EnumerateComPorts(std::vector<std::string>& list);

// Sets the name of the first entry whose description is one of the Interface descriptions, without
// regard to case; empty when none is. With no list, enumerates the present ports itself.
void FindInterfacePort(const std::vector<std::string>* list, std::string& port);

// The sysfs root the enumeration reads; "/sys" unless a test points it at a fixture tree. An
// empty root restores "/sys".
void SetSysfsRoot(const std::string& root);
