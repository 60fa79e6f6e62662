# Outside input of the updaters: installer packages (their control fields) and the notices between
# programs.
jek_fuzz(debcontrol debcontrol.cpp update)
