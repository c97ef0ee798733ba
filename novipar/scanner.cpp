// novipar: under construction
