# Release notes come from the update server: any bytes are laid out and drawn.
jek_fuzz(release_notes release_notes.cpp shell)
