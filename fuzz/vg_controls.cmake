# Parsers of outside input in the controls: the image list's "Images" data of a form stream.
jek_fuzz(vg_image_list vg_image_list.cpp vg_controls)
