# The model table parser and the firmware package reader.
jek_fuzz(modeltable modeltable.cpp model)
jek_fuzz(firmwarepackage firmwarepackage.cpp model)
