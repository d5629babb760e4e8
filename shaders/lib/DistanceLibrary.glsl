// Stand-in: the distance-field library.
