jek_fuzz(vg_image_decode vg_image_decode.cpp vg_graphics)
