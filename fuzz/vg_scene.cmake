# Readers of component streams: the text form, the binary form, and the stores built on them.
jek_fuzz(vg_text_stream vg_text_stream.cpp vg_scene)
jek_fuzz(vg_binary_stream vg_binary_stream.cpp vg_scene)
jek_fuzz(vg_storage_stream vg_storage_stream.cpp vg_scene)
