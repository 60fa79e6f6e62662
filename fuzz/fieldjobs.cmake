# The tables the field jobs read from the Interface: the configuration table and the links table.
jek_fuzz(fieldtables fieldtables.cpp model)
