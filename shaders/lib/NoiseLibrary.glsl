// Stand-in: the hash and noise library.
