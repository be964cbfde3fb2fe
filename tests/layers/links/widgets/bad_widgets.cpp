// Its library links the shell's (CMakeLists.txt beside it): the layer check must refuse it.
