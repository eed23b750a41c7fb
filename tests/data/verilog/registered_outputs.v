// Registers that are also outputs, with an asynchronous reset: the outputs
// take the reset value at once, the flip-flops at the clock edge.
module registered_outputs(input wire clk, input wire rst, input wire step, output reg [1:0] phase,
                          output reg odd);
  always @(posedge clk or posedge rst)
    if (rst) begin
      phase <= 2'd2;
      odd <= 1'b1;
    end else begin
      if (step) phase <= phase + 2'd1;
      odd <= phase[0];
    end
endmodule
