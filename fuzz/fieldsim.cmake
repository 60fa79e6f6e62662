# The field simulator reads scenarios and request frames from outside.
jek_fuzz(fieldsim_scenario fieldsim_scenario.cpp fieldsim_lib)
jek_fuzz(fieldsim_frames fieldsim_frames.cpp fieldsim_lib)
