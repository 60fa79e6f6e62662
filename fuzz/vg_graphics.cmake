# Parsers of outside input in the drawing model: path texts, binary "Path" data, colour and
# number texts, string-list files.
jek_fuzz(vg_path_text vg_path_text.cpp vg_graphics)
jek_fuzz(vg_path_binary vg_path_binary.cpp vg_graphics)
jek_fuzz(vg_color_text vg_color_text.cpp vg_graphics)
jek_fuzz(vg_strings_load vg_strings_load.cpp vg_graphics)
