# The project file reader: arbitrary documents, and the writer's output read back.
jek_fuzz(projectfile projectfile.cpp model)
