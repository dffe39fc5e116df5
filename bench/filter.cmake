# The filter benchmark times whole `lumetra filter` runs against cp (bench/filter.sh); it needs
# no kernel targets beyond the lumetra tool itself.
